/*
 * Draws a Screen on a sysop's terminal and sorts typed bytes into console commands and door keys.
 * Draw maps the screen into next_, renders it against shown_ and swaps the two. While haveShown_
 * is false the whole frame is drawn.
 */
#include "term/console_view.h"

#include <utility>

void ConsoleView::SetSize(TermSize size) {
  if (size.rows < 1 || size.cols < 1) size = TermSize{};
  size_ = size;
  haveShown_ = false;
}

std::string ConsoleView::Draw(const Screen& screen) {
  viewport_.Map(screen, size_, next_);
  std::string out = RenderFrame(haveShown_ ? &shown_ : nullptr, next_);
  // A new screen (a reset) starts its bells from nought again.
  if (screen.Bells() < bellsRung_) bellsRung_ = 0;
  // Bells() is a running total: at 5 with 3 already rung, two more are sent.
  out += BellBytes(screen.Bells() - bellsRung_);
  bellsRung_ = screen.Bells();
  std::swap(shown_, next_);  // the old frame's storage is reused next time
  haveShown_ = true;
  return out;
}

ConsoleInput TakeConsoleBytes(std::string_view bytes, bool detachKey, KeyDecoder& decoder,
                              std::vector<PcKey>& keys) {
  ConsoleInput input;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b != kRedrawKey && !(detachKey && b == kDetachKey)) continue;
    // Bytes typed before the control key reach the decoder first, without the key itself.
    decoder.Feed(bytes.substr(start, i - start), keys);
    start = i + 1;
    if (b == kDetachKey) {
      input.detach = true;
      return input;
    }
    input.redraw = true;
  }
  decoder.Feed(bytes.substr(start), keys);
  return input;
}
