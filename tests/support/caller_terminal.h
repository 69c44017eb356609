// The caller's terminal in the tests: libvterm, the terminal emulator that
// editors embed, with xterm's rules. What the caller is shown is judged by
// code the door did not come from, never by the door's own ANSI painter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/screen.h"

struct VTerm;
struct VTermScreen;

// How the terminal reads bytes of 128 and above: as CP437 glyphs (a BBS
// terminal program) or as UTF-8. Bytes below 128 are xterm's either way.
enum class CallerSet { kCp437, kUtf8 };

// One cell as the caller sees it. Colours are PC numbers (foreground
// 0-15, background 0-7), or kDefault where the terminal shows its own
// theme's colour because nothing named one.
struct CallerCell {
  static constexpr int kDefault = -1;
  char32_t ch = U' ';
  int fg = kDefault;
  int bg = kDefault;
  bool blink = false;
  bool operator==(const CallerCell&) const = default;
};

// What a caller's terminal shows at one moment, kept to compare later.
struct CallerView {
  int rows = 0;
  int cols = 0;
  std::vector<CallerCell> cells;
  int row = 1;
  int col = 1;
  int bells = 0;
};

class CallerTerminal {
 public:
  explicit CallerTerminal(CallerSet set = CallerSet::kCp437, int rows = Screen::kRows,
                          int cols = Screen::kCols);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  void Feed(std::string_view bytes);
  // The terminal's own colours taken as grey on black, as on a dark
  // theme: for bytes that leave colours to the terminal (a display file's
  // own codes). Otherwise a cell in them counts as kDefault, which no
  // screen of the door's matches.
  void AssumeDarkTheme() { darkTheme_ = true; }
  // A form feed clears the screen and homes the cursor, as BBS terminal
  // programs and page printers take it; xterm takes it as a line feed. For
  // a plain caller, to whom the door clears the screen that way.
  void ClearOnFormFeed() { clearOnFormFeed_ = true; }

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Rows and columns from 1.
  CallerCell At(int row, int col) const;
  int Row() const;
  int Col() const;
  bool CursorVisible() const { return cursorVisible_; }
  int Bells() const { return bells_; }
  CallerView View() const;
  // What it shows as a door screen: CP437 cells ('?' for a character CP437
  // lacks), PC colours with the terminal's own taken as a dark theme's,
  // the cursor and the bells. For tests that read the caller's screen as
  // they read the sysop's.
  Screen AsScreen() const;
  // The row's characters as UTF-8, trailing blanks removed.
  std::string RowText(int row) const;
  // The row as CP437 bytes ('?' for a character CP437 lacks), trailing
  // blanks removed: to compare with a door screen's RowText.
  std::string RowCp437(int row) const;

 private:
  friend struct CallerTerminalEvents;

  CallerSet set_;
  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int bells_ = 0;
  bool cursorVisible_ = true;
  bool darkTheme_ = false;
  bool clearOnFormFeed_ = false;
};

// The Unicode character a CP437 byte is drawn as (0 shows blank),
// from glibc's IBM437 table and the PC's glyphs for the control bytes.
char32_t Cp437Glyph(uint8_t byte);
// The CP437 byte of a character, '?' when CP437 has none.
uint8_t Cp437Byte(char32_t ch);

// A door screen as the diff output draws it on a caller's terminal: a form
// feed's glyph as a blank.
Screen AsDiffOutputDrawsIt(Screen screen);

// How a door screen's cell looks on a terminal: its glyph and colours.
CallerCell LooksLike(const Cell& cell);

// Where rows first..last of the caller's terminal differ from the same rows
// of `screen`: "" when they agree. A blank cell shows no foreground, so a
// blank compares its background only, and a bright colour that blinks may
// reach the caller in its dark form, as blinking text is sent; the cursor must be where the
// screen's is when `cursor` is set.
std::string Differences(const CallerTerminal& caller, const Screen& screen, int first, int last,
                        bool cursor = true);
// The same between two moments of caller terminals, whole, bells included.
std::string Differences(const CallerView& a, const CallerView& b);
