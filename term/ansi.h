// The ANSI console interpreter: bytes of a display file painted onto the
// local screen, the way an ANSI console driver would show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/screen.h"

class AnsiPainter {
 public:
  // Interprets bytes onto `screen` at its cursor: CSI H/f (position), A B C D
  // (moves), s/u (save, restore), J and K (erase), m (colours: bold, blink,
  // reverse, 30-37, 40-47), CR, LF, BS, TAB and BEL; every other byte is a
  // glyph. Any other sequence, ESC with intermediates and a final byte among
  // them, paints nothing and ends at its final byte. Positions stay inside
  // the screen's text window, so a display file cannot paint over the rows
  // below it. The painter keeps its own colour state between calls, as a
  // console driver does.
  void Write(Screen& screen, std::string_view bytes);
  void Reset();

  // Where the parser is within a sequence (its table is in ansi.cpp).
  enum class State : uint8_t { kGround, kEscape, kEscapeIntermediate, kCsi, kCsiIgnore };

 private:
  void Execute(Screen& screen, uint8_t b);
  void Csi(Screen& screen, char final);
  void Sgr();
  uint8_t Attr() const;

  State state_ = State::kGround;
  std::string params_;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
  int fg_ = 7;  // PC colour numbers 0-7
  int bg_ = 0;
  int savedRow_ = 1;
  int savedCol_ = 1;
};
