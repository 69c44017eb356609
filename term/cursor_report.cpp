#include "term/cursor_report.h"

namespace {
// No screen has rows or columns of more digits; longer runs are not reports.
constexpr int kMaxDigits = 4;
// A terminal answers a query or two; more are not kept.
constexpr size_t kMaxReports = 8;

bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void CursorReportFilter::SetPassing(bool passing) {
  // A report begun before the change is finished under the new rule: one
  // that was passing when the window closed loses the rest of its bytes.
  passing_ = passing;
}

std::vector<CursorReport> CursorReportFilter::TakeReports() {
  std::vector<CursorReport> taken;
  taken.swap(reports_);
  return taken;
}

void CursorReportFilter::Feed(std::string_view bytes, std::string& out) {
  for (const char c : bytes) Step(c, out);
}

void CursorReportFilter::Step(char c, std::string& out) {
  // A byte that may belong to a report: on at once while passing, held otherwise.
  auto keep = [&](State next) {
    if (passing_) {
      out += held_;
      held_.clear();
      out.push_back(c);
    } else {
      held_.push_back(c);
    }
    state_ = next;
  };
  auto addDigit = [&](int& value) {
    if (digits_ == kMaxDigits) return false;
    value = value * 10 + (c - '0');
    ++digits_;
    return true;
  };

  switch (state_) {
    case State::kText:
      if (c == '\x1b') {
        keep(State::kEsc);
      } else {
        out += held_;
        held_.clear();
        out.push_back(c);
      }
      return;
    case State::kEsc:
      if (c == '[') return keep(State::kBracket);
      break;
    case State::kBracket:
      if (Digit(c)) {
        row_ = 0, col_ = 0, digits_ = 0;
        addDigit(row_);
        return keep(State::kRow);
      }
      break;
    case State::kRow:
      if (Digit(c) && addDigit(row_)) return keep(State::kRow);
      if (c == ';') {
        digits_ = 0;
        return keep(State::kCol);
      }
      break;
    case State::kCol:
      if (Digit(c) && addDigit(col_)) return keep(State::kCol);
      if (c == 'R' && digits_ > 0) {
        if (passing_) {
          keep(State::kText);
          if (reports_.size() < kMaxReports) reports_.push_back({row_, col_});
        } else {
          held_.clear();  // the whole report goes
        }
        state_ = State::kText;
        return;
      }
      break;
  }
  // Not a report after all: what was held goes on as typed, and this byte
  // is looked at afresh (it may start a report itself).
  out += held_;
  held_.clear();
  state_ = State::kText;
  Step(c, out);
}
