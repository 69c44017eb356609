/*
 * Starts a door for a test and reads back what reached the sysop's display, either from Screen
 * cells or by replaying terminal output. SysopTerminal::Feed is a byte-by-byte state machine: text
 * goes to Put, and a finished control sequence goes to Csi, which moves the cursor or clears the
 * cells. The state, the parameters and a half-read UTF-8 character live in members, so output may
 * be fed in pieces cut anywhere.
 */
#include "tests/support/sysop_support.h"

#include <algorithm>

#include "startup/door_init.h"
#include "state/door_state.h"

bool StartDoor(DoorHarness& h, const std::vector<std::string>& lines) {
  h.PrepareDoorSys(lines);
  SetDoorIdentity();
  // Run yields true when the program ended, hence the negation.
  return !h.Run(DoorInit);
}

std::string CellText(const Screen& screen, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count && c <= Screen::kCols; ++c) {
    text.push_back(static_cast<char>(screen.At(row, c).ch));
  }
  return text;
}

std::string ColourRow(const Screen& screen, int row) {
  std::string letters;
  for (int c = 1; c <= Screen::kCols; ++c) {
    switch (screen.At(row, c).attr) {
      case 0x4E: letters.push_back('R'); break;
      case 0x70: letters.push_back('g'); break;
      case 0xF0: letters.push_back('b'); break;
      case 0x07: letters.push_back('.'); break;
      default: letters.push_back('?'); break;
    }
  }
  return letters;
}

void SysopTerminal::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kEscape:
        // Only ESC [ opens a sequence; another byte after ESC is swallowed and text resumes.
        state_ = b == '[' ? State::kCsi : State::kText;
        params_.clear();
        continue;
      case State::kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          Csi(static_cast<char>(b));
          state_ = State::kText;
        } else {
          params_.push_back(ch);
        }
        continue;
      case State::kText: break;
    }
    if (utf8Left_ > 0) {
      utf8_.push_back(ch);
      if (--utf8Left_ == 0) Put(utf8_);
      continue;
    }
    if (b == 0x1B) {
      state_ = State::kEscape;
    } else if (b == '\r') {
      col_ = 1;
    } else if (b == '\n') {
      // A line feed keeps the column and stops at the last row without scrolling.
      row_ = std::min(row_ + 1, Screen::kRows);
    } else if (b >= 0xC0) {
      utf8_ = std::string(1, ch);
      utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    } else if (b >= 0x20) {
      Put(std::string(1, ch));
    }
  }
}

void SysopTerminal::Csi(char final) {
  if (!params_.empty() && params_[0] == '?') return;  // modes
  if (final == 'H') {
    const size_t semi = params_.find(';');
    // With "5" there is no semicolon, so substr takes the whole string: row 5, column 1.
    row_ = params_.empty() ? 1 : std::stoi(params_.substr(0, semi));
    col_ = semi == std::string::npos ? 1 : std::stoi(params_.substr(semi + 1));
  } else if (final == 'J' && params_ == "2") {
    for (auto& row : cells_) row.fill(" ");
  }
}

void SysopTerminal::Put(std::string glyph) {
  if (row_ >= 1 && row_ <= Screen::kRows && col_ >= 1 && col_ <= Screen::kCols) {
    cells_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(col_ - 1)] = std::move(glyph);
  }
  if (col_ < Screen::kCols) ++col_;  // autowrap is off on the door's terminal
}

std::string SysopTerminal::Row(int row) const {
  std::string text;
  for (const std::string& cell : cells_[static_cast<size_t>(row - 1)]) {
    text += cell.empty() ? " " : cell;
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
