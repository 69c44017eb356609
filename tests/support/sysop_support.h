// Test support for the sysop's console: a started door for the standard
// caller, the status rows read back as text and colours, and a small
// terminal that rebuilds what the door drew on the sysop's real terminal.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "game/zelkvon.h"
#include "term/screen.h"
#include "tests/support/door_harness.h"

// A DOOR.SYS of `lines` started through DoorInit with the game's identity
// (remote on COM1 unless the first line says COM0). False when the start-up
// ended the program.
bool StartDoor(DoorHarness& h, const std::vector<std::string>& lines = DoorHarness::DoorSysLines());

// Characters of `count` columns of a row, from `col`.
std::string CellText(const Screen& screen, int row, int col, int count);
// One letter per column for the colours the status rows use: 'R' yellow on
// red, 'g' black on grey, 'b' blinking black on grey, '.' grey on black,
// '?' anything else.
std::string ColourRow(const Screen& screen, int row);

// What a terminal shows after the door's local-screen output: cursor
// positions, erases and UTF-8 text are applied, colours and modes ignored.
class SysopTerminal {
 public:
  void Feed(std::string_view bytes);
  // The row as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;

 private:
  void Csi(char final);
  void Put(std::string glyph);

  // No brace initialiser: the strings start empty anyway, and with one clang 14
  // crashes on a SysopTerminal made without a constructor of its own.
  std::array<std::array<std::string, Screen::kCols>, Screen::kRows> cells_;
  int row_ = 1;
  int col_ = 1;
  enum class State { kText, kEscape, kCsi } state_ = State::kText;
  std::string params_;
  std::string utf8_;
  size_t utf8Left_ = 0;
};
