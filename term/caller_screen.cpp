#include "term/caller_screen.h"

namespace {
constexpr std::string_view kQuery = "\x1b[6n";
}  // namespace

std::string CallerScreen::Draw(std::string_view bytes) {
  std::string out;
  dirty_ = true;
  while (!bytes.empty()) {
    // The next byte that may have to reach the caller itself, in its place.
    const size_t bell = bytes.find('\a');
    const size_t query = bytes.find(kQuery);
    if (bell == std::string_view::npos && query == std::string_view::npos) {
      drawn_.Write(bytes);
      break;
    }
    const bool isBell = bell < query;
    const size_t end = isBell ? bell + 1 : query + kQuery.size();
    const int bells = drawn_.View().Bells();
    drawn_.Write(bytes.substr(0, end));
    // A bell inside an escape sequence rings nothing, and is not sent.
    if (!isBell || drawn_.View().Bells() != bells) {
      out += Flush();
      out += isBell ? std::string_view("\a") : kQuery;
      dirty_ = true;
    }
    bytes.remove_prefix(end);
  }
  return out;
}

std::string CallerScreen::Pass(std::string_view bytes) {
  std::string out = Flush();
  drawn_.Write(bytes);
  shownKnown_ = false;
  pen_ = TermPen{};
  // The caller's terminal drew these itself; nothing is owed until the
  // next drawing.
  dirty_ = false;
  out += bytes;
  return out;
}

std::string CallerScreen::Flush() {
  if (!dirty_) return {};
  dirty_ = false;
  std::string out = RenderScreenDiff(shownKnown_ ? &shown_ : nullptr, drawn_.View(), pen_);
  shown_ = drawn_.View();
  shownKnown_ = true;
  return out;
}
