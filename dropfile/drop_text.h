// What the text drop files share: each format is one table of rows (line,
// DoorState field, how the line is read, how it is written back) that its
// reader and its writer both walk; the end for a file too short to be one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "state/door_state.h"

// How a line's text becomes a DoorState value, and the value a line again.
enum class LineForm : uint8_t {
  kText,        // stored as read, written as held
  kNumber,      // NumberField; written as digits, "-" when negative
  kSignNumber,  // the same, written with a blank before a value that is not negative
  kReal,        // RealField; written in the free form without that blank
  kSignReal,    // the same, written with it
  kToggle,      // -1 when the line is exactly "Y", else 0; written "Y" for -1, else "N"
  kMarker,      // 1 when the line is exactly "Y", else 0; written "Y" for 1, else "N"
  kRule,        // a rule of the line's own: its `also` reads it, its `write` writes it
};

using LineReading = void (*)(const std::string& line);
using LineWriting = std::string (*)();

// One line of a format's table.
struct LineRow {
  int line = 0;  // from 1
  LineForm form = LineForm::kRule;
  std::string DoorState::*text = nullptr;  // kText
  int16_t DoorState::*number = nullptr;    // kNumber, kSignNumber, kToggle, kMarker
  double DoorState::*real = nullptr;       // kReal, kSignReal
  // What else the line sets once its field holds it (a rule: all it sets).
  LineReading also = nullptr;
  // The line written back where it is not the field as held (a rule: the
  // line itself; none: the line is read and nothing is written from it).
  LineWriting write = nullptr;

  constexpr LineRow Also(LineReading reading) const {
    LineRow row = *this;
    row.also = reading;
    return row;
  }
  constexpr LineRow WrittenAs(LineWriting writing) const {
    LineRow row = *this;
    row.write = writing;
    return row;
  }
};

constexpr LineRow TextLine(int line, std::string DoorState::*field) {
  return {.line = line, .form = LineForm::kText, .text = field};
}
constexpr LineRow NumberLine(int line, int16_t DoorState::*field,
                             LineForm form = LineForm::kNumber) {
  return {.line = line, .form = form, .number = field};
}
constexpr LineRow SignNumberLine(int line, int16_t DoorState::*field) {
  return NumberLine(line, field, LineForm::kSignNumber);
}
constexpr LineRow ToggleLine(int line, int16_t DoorState::*field) {
  return NumberLine(line, field, LineForm::kToggle);
}
constexpr LineRow MarkerLine(int line, int16_t DoorState::*field) {
  return NumberLine(line, field, LineForm::kMarker);
}
constexpr LineRow RealLine(int line, double DoorState::*field, LineForm form = LineForm::kReal) {
  return {.line = line, .form = form, .real = field};
}
constexpr LineRow SignRealLine(int line, double DoorState::*field) {
  return RealLine(line, field, LineForm::kSignReal);
}
// A line read by `reading` and written by `writing`; either may be none.
constexpr LineRow RuleLine(int line, LineReading reading, LineWriting writing) {
  return {.line = line, .also = reading, .write = writing};
}

// The minutes left now, as the writers give them back.
std::string TimeLeftNowText();
// The caller's minutes at the start; what goes back is the minutes left now.
constexpr LineRow MinutesLeftLine(int line) {
  return NumberLine(line, &DoorState::minutesLeft).WrittenAs(TimeLeftNowText);
}

// Takes a line's text into DoorState by its row; a number out of range is
// run-time error 6, raised here.
void ReadLine(const LineRow& row, const std::string& text);
// The text the row writes back.
std::string WriteLine(const LineRow& row);

// True when the rows number the lines 1, 2, 3 ... in order.
constexpr bool EveryLineInOrder(std::span<const LineRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].line != static_cast<int>(i) + 1) return false;
  }
  return true;
}

// A text drop file: its rows, one for each line 1 to N, and how it is read.
struct TextFormat {
  std::span<const LineRow> rows;
  int pauseSeconds = 3;  // after "Error reading " and the path
  bool red = false;      // that message in bright red
  // Every line read and stripped of blanks before any is converted;
  // otherwise each line is converted, exactly as it is, before the next is
  // read (a bad number early in a short file is the overflow, not the
  // short file).
  bool readWholeStripped = false;
};

// Opens the drop file; when it holds fewer than 12 bytes, rings the local
// bell, shows "Error reading " and the path, waits and ends the program.
// Otherwise reads the format's lines (run-time error 62 when the file has
// fewer), converting them by the rows, and closes it.
void ReadTextFormat(const TextFormat& format);
// Reads the lines of an open file in order up to the last row's, each row's
// line converted before the next line is read (run-time error 62 past the
// end of the file).
void ReadLinesAsRead(int file, std::span<const LineRow> rows);
// Writes every row's line, each with CR LF, over the drop file.
void WriteTextFormat(const TextFormat& format);
// The shared "Error reading " end of every reader. Never returns.
[[noreturn]] void DropFileUnreadable(int pauseSeconds, bool red);

// Every format's port field that names no port comes here: when the sysop
// named the caller's line (ZELKVON_COMn) and it is not the door's own
// terminal, the call is remote on that line, its port taken, and the answer
// is true. Otherwise false, and the format's own rule for a call without a
// port applies. Either way `portUnnamed` says which. A board that writes no port
// for a caller on the door's standard input would otherwise leave that
// caller looking at a blank screen.
bool TakeUnnamedLine();
