/*
 * Replays the renderer's byte stream on a grid of character and attribute cells and notes whatever
 * it does not expect. Feed splits the bytes into control sequences for Csi, bells, and UTF-8
 * characters for Glyph, which writes at the cursor with the attribute the last SGR left. The
 * cursor starts unknown and the attribute unset, so a stream has to send a move and an SGR before
 * its first glyph. Faults only pile up; a test has to look at them itself.
 */
#include "tests/support/term_model.h"

#include <cstdlib>

#include "term/cp437.h"
#include "term/pc_colors.h"

int SgrAttribute(const std::vector<int>& n, std::vector<std::string>& faults) {
  int fg = -1, bg = -1, blink = 0;
  for (size_t k = 1; k < n.size(); ++k) {
    if (n[k] >= 30 && n[k] <= 37)
      fg = pc::PcOf(n[k] - 30);
    else if (n[k] >= 90 && n[k] <= 97)
      fg = 8 + pc::PcOf(n[k] - 90);
    else if (n[k] >= 40 && n[k] <= 47)
      bg = pc::PcOf(n[k] - 40);
    else if (n[k] == 5)
      blink = 0x80;
    else
      faults.push_back("unexpected SGR " + std::to_string(n[k]));
  }
  if (fg < 0 || bg < 0) faults.push_back("SGR without both colours");
  // Foreground 14 on background 4 gives 0x4E, and 0xCE with blink. A colour still at -1 masks to
  // 15 or 7, so the result fits a byte even after the fault.
  return (fg & 15) | ((bg & 7) << 4) | blink;
}

TermModel::TermModel(int rows, int cols) : rows_(rows), cols_(cols) {
  cells_.assign(static_cast<size_t>(rows * cols), Cell{});
}

void TermModel::Resize(int rows, int cols, Cell fill) {
  rows_ = rows;
  cols_ = cols;
  cells_.assign(static_cast<size_t>(rows * cols), fill);
  // The old position means nothing in the new size, so a glyph before the next move is a fault.
  // The attribute is kept.
  row_ = col_ = 0;
}

std::string TermModel::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void TermModel::Feed(std::string_view input) {
  const std::string bytes = partial_ + std::string(input);
  partial_.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      size_t end = i + 1;
      if (end >= bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      if (bytes[end] != '[') {
        faults_.push_back("ESC without [");
        i = end;
        continue;
      }
      ++end;
      while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
      // An unfinished sequence is kept from its ESC on, so the next Feed parses it again from the
      // start.
      if (end >= bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      Csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
      i = end + 1;
    } else if (b == 7) {
      ++bells_, ++i;
    } else if (b < 0x20 || b == 0x7F) {
      faults_.push_back("raw control byte " + std::to_string(b)), ++i;
    } else {
      const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      if (i + len > bytes.size()) {
        partial_ = bytes.substr(i);
        return;
      }
      // The lead byte gives the top bits and each later byte six more: E2 94 80 goes 0x02, 0x94,
      // 0x2500.
      char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      Glyph(cp);
      i += len;
    }
  }
}

void TermModel::Csi(const std::string& params, char final) {
  std::vector<int> n;
  // The <= lets an empty string, or one ending in a semicolon, still yield a last 0: "1;" becomes
  // 1 and 0.
  for (size_t p = 0; p <= params.size();) {
    const size_t semi = std::min(params.find(';', p), params.size());
    n.push_back(std::atoi(params.substr(p, semi - p).c_str()));
    p = semi + 1;
  }
  if (final == 'H' && n.size() == 2) {
    if (n[0] < 1 || n[0] > rows_ || n[1] < 1 || n[1] > cols_) {
      faults_.push_back("move outside the terminal to " + params);
      row_ = col_ = 0;
    } else {
      row_ = n[0], col_ = n[1];
    }
  } else if (final == 'm' && (params == "0" || (n.size() >= 3 && n[0] == 0))) {
    if (params == "0") {
      attr_ = 0x07;
      return;
    }
    attr_ = SgrAttribute(n, faults_);
  } else if (final == 'J' && params == "2") {
    // Erased to the terminal's own blank.
    cells_.assign(cells_.size(), Cell{});
  } else if ((params == "?25" || params == "?7") && (final == 'h' || final == 'l')) {
    if (params == "?25") visible_ = final == 'h';
  } else {
    faults_.push_back("unexpected CSI " + params + final);
  }
}

void TermModel::Glyph(char32_t cp) {
  const uint8_t ch = cp == U' ' ? ' ' : UnicodeToCp437(cp);
  if (ch == 0) faults_.push_back("not a CP437 glyph");
  if (row_ == 0 || col_ > cols_) {
    faults_.push_back("glyph at an unknown position");
    return;
  }
  // The cell is written all the same; -1 is stored as 0xFF.
  if (attr_ < 0) faults_.push_back("glyph before any SGR");
  cells_[static_cast<size_t>((row_ - 1) * cols_ + (col_ - 1))] =
      Cell{ch, static_cast<uint8_t>(attr_)};
  ++col_;  // past the last column the position is unknown, as with autowrap off
}
