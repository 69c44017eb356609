/*
 * Paints the stretches between NUL bytes one after another, so no NUL ever reaches the painter.
 */
#include "term/terminal_model.h"

void TerminalModel::Write(std::string_view bytes) {
  for (size_t start = 0; start < bytes.size();) {
    const size_t nul = bytes.find('\0', start);
    const size_t end = nul == std::string_view::npos ? bytes.size() : nul;
    painter_.Write(screen_, bytes.substr(start, end - start));
    start = end + 1;
  }
}
