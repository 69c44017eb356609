/*
 * Stands in for the caller's terminal: bytes sent by the door run through libvterm, and the cells
 * it ends up with are read back as PC glyphs and colours to compare with a Screen. Input is turned
 * into UTF-8 first where needed, because libvterm is set to UTF-8 for both character sets. Bells
 * and cursor visibility are not in the cells; they arrive by callback while bytes are being fed
 * and are kept in the object. Rows and columns count from 1 here and from 0 in libvterm.
 */
#include "tests/support/caller_terminal.h"

#include <iconv.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace {

// The PC's glyphs for the control bytes 0-31 and 127, which no iconv
// table gives (they map to the controls themselves).
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

std::array<char32_t, 256> BuildGlyphs() {
  std::array<char32_t, 256> glyphs{};
  for (int b = 0; b < 32; ++b) glyphs[b] = kControlGlyphs[b];
  for (int b = 32; b < 127; ++b) glyphs[b] = static_cast<char32_t>(b);
  glyphs[127] = U'\u2302';
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  // iconv_open reports failure as -1 cast to its handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no IBM437 in iconv");
  for (int b = 128; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* inp = &in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
      throw std::runtime_error("IBM437 lacks byte " + std::to_string(b));
    }
    // UTF-32LE puts the low byte first: byte 0xC4 comes out as 00 25 00 00, which gives U+2500.
    // The top byte is widened before its shift so that it can't run into an int's sign bit.
    glyphs[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
  }
  iconv_close(cd);
  return glyphs;
}

const std::array<char32_t, 256>& Glyphs() {
  // Built on the first call and shared after that. If building throws, nothing is kept and the
  // next call tries again.
  static const std::array<char32_t, 256> glyphs = BuildGlyphs();
  return glyphs;
}

// Appends one code point in one to four bytes: U+2502 becomes E2 94 82. It doesn't check for
// surrogates or values past U+10FFFF.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ANSI numbers red 1 and blue 4, the PC the other way round.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A PC colour number (0-15), or kDefault for the theme's own colour.
int PcColour(const VTermColor& colour) {
  // Tested before the index, since libvterm marks a default colour with a flag beside the colour's
  // type, and a default may still hold a value.
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return CallerCell::kDefault;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;  // a colour no ANSI door sends
  const int index = colour.indexed.idx;
  if (index >= 16) return -2;
  // The low three bits are renumbered and bright is put back as 8: ANSI 9, bright red, gives 4 | 8
  // = 12.
  return kPcOfAnsi[index & 7] | (index >= 8 ? 8 : 0);
}

std::string Describe(const CallerCell& cell) {
  std::string text = "'";
  AppendUtf8(cell.ch, text);
  text += "' fg " + std::to_string(cell.fg) + " bg " + std::to_string(cell.bg);
  if (cell.blink) text += " blink";
  return text;
}

}  // namespace

// libvterm takes plain function pointers, so these are static and find their terminal through the
// `user` pointer registered with them. They run inside vterm_input_write, and returning 1 reports
// the event as handled.
struct CallerTerminalEvents {
  static int Bell(void* user) {
    ++static_cast<CallerTerminal*>(user)->bells_;
    return 1;
  }
  static int Prop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<CallerTerminal*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
  }
};

namespace {
// Filled by position in libvterm's order, with property changes fourth and the bell fifth; null
// entries are skipped.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, &CallerTerminalEvents::Prop, &CallerTerminalEvents::Bell,
    nullptr, nullptr, nullptr};
}  // namespace

char32_t Cp437Glyph(uint8_t byte) { return Glyphs()[byte]; }

// Reverse of Cp437Glyph, with '?' for a character the PC set lacks. Byte 0 also looks blank, so it
// is left out and a blank gives 32.
uint8_t Cp437Byte(char32_t ch) {
  static const std::map<char32_t, uint8_t> bytes = [] {
    std::map<char32_t, uint8_t> m;
    for (int b = 255; b >= 1; --b) m[Glyphs()[b]] = static_cast<uint8_t>(b);
    m[U' '] = ' ';
    return m;
  }();
  const auto it = bytes.find(ch);
  return it == bytes.end() ? '?' : it->second;
}

CallerTerminal::CallerTerminal(CallerSet set, int rows, int cols)
    : set_(set), rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Registered before the reset, so that what the reset reports reaches this object. libvterm
  // keeps `this`, so the object must stay at its address while vt_ lives.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

// The screen layer belongs to vt_ and is freed with it.
CallerTerminal::~CallerTerminal() { vterm_free(vt_); }

void CallerTerminal::Feed(std::string_view bytes) {
  // A CP437 terminal reads every byte of 128 and above as its glyph; the
  // rest is xterm's either way.
  std::string input;
  input.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == '\f' && clearOnFormFeed_) {
      input += "\x1b[H\x1b[2J";
    } else if (b < 0x80 || set_ == CallerSet::kUtf8) {
      // In UTF-8 mode high bytes pass untouched, so the input must already be encoded.
      input.push_back(c);
    } else {
      AppendUtf8(Glyphs()[b], input);
    }
  }
  // In pieces: libvterm 0.1.4 takes a run of text on its stack, and a
  // write of megabytes (a flood's answers) overflows it.
  constexpr size_t kPiece = 64 * 1024;
  // A cut may fall inside an escape code or a glyph; libvterm carries its parsing state over to
  // the next write.
  for (size_t at = 0; at < input.size(); at += kPiece) {
    vterm_input_write(vt_, input.data() + at, std::min(kPiece, input.size() - at));
  }
}

CallerCell CallerTerminal::At(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  CallerCell out;
  // A cell never written, or erased, holds 0 and reads as a blank. Combining characters after the
  // first are ignored.
  out.ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  int fg = PcColour(cell.fg);
  int bg = PcColour(cell.bg);
  // Theme colours are settled before the swap, so reversed default text reads as 0 on 7.
  if (darkTheme_ && fg == CallerCell::kDefault) fg = 7;
  if (darkTheme_ && bg == CallerCell::kDefault) bg = 0;
  // Swapped before bold is applied, so bold brightens the colour the glyph finally has: bold
  // reversed red on black gives fg 8 on bg 4.
  if (cell.attrs.reverse) std::swap(fg, bg);
  // Bold shows a dark colour bright, as on the PC.
  if (cell.attrs.bold && fg >= 0) fg |= 8;
  out.fg = fg;
  out.bg = bg;
  out.blink = cell.attrs.blink != 0;
  return out;
}

int CallerTerminal::Row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

// After a glyph in the last column libvterm holds the cursor there until the next one, so this
// gives 80, not 81, on an 80-column terminal.
int CallerTerminal::Col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

// Takes a snapshot that later feeding doesn't change. Cells go row by row, an order the comparison
// of two views relies on to name a cell.
CallerView CallerTerminal::View() const {
  CallerView view;
  view.rows = rows_;
  view.cols = cols_;
  view.cells.reserve(static_cast<size_t>(rows_ * cols_));
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= cols_; ++c) view.cells.push_back(At(r, c));
  }
  view.row = Row();
  view.col = Col();
  view.bells = bells_;
  return view;
}

Screen CallerTerminal::AsScreen() const {
  Screen screen;
  // A larger terminal is cut to the Screen's size; on a smaller one the remaining cells keep their
  // initial state.
  for (int r = 1; r <= std::min(rows_, Screen::kRows); ++r) {
    for (int c = 1; c <= std::min(cols_, Screen::kCols); ++c) {
      CallerCell cell = At(r, c);
      if (cell.fg == CallerCell::kDefault) cell.fg = 7;
      if (cell.bg == CallerCell::kDefault) cell.bg = 0;
      // Yellow on blue, blinking, packs to 0x80 | 0x10 | 0x0E = 0x9E. The background has three
      // bits because the top one is blink.
      const int attr = (cell.fg & 0x0F) | ((cell.bg & 7) << 4) | (cell.blink ? 0x80 : 0);
      screen.Put(r, c, Cell{Cp437Byte(cell.ch), static_cast<uint8_t>(attr)});
    }
  }
  screen.SetCursorRaw(std::min(Row(), Screen::kRows), std::min(Col(), Screen::kCols), false);
  screen.ShowCursor(cursorVisible_);
  // Bells are rung one by one so that the Screen's count matches.
  for (int i = 0; i < bells_; ++i) screen.Bell();
  return screen;
}

std::string CallerTerminal::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) AppendUtf8(At(row, c).ch, text);
  // On a blank row the search gives npos, and adding 1 wraps it to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string CallerTerminal::RowCp437(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) text.push_back(static_cast<char>(Cp437Byte(At(row, c).ch)));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Gives the screen a caller should see after diff output, where a form feed's glyph shows as a
// blank in the same attribute. It works on its own copy.
Screen AsDiffOutputDrawsIt(Screen screen) {
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const Cell cell = screen.At(r, c);
      if (cell.ch == '\f') screen.Put(r, c, Cell{' ', cell.attr});
    }
  }
  return screen;
}

CallerCell LooksLike(const Cell& cell) {
  CallerCell out;
  out.ch = Cp437Glyph(cell.ch);
  out.fg = cell.attr & 0x0F;
  out.bg = (cell.attr >> 4) & 0x07;
  out.blink = (cell.attr & 0x80) != 0;
  return out;
}

namespace {

bool SameLook(const CallerCell& a, const CallerCell& b) {
  if (a.ch != b.ch) return false;
  // A blank shows nothing of its foreground or blink, so the background alone decides.
  if (a.ch == U' ') return a.bg == b.bg;
  return a == b;
}

}  // namespace

// Gives an empty string when rows `first` to `last` match, else a text for the test's message.
// `cursor` false leaves the position out, and bells are not compared.
std::string Differences(const CallerTerminal& caller, const Screen& screen, int first, int last,
                        bool cursor) {
  std::string out;
  int shown = 0;
  for (int r = first; r <= last; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      const CallerCell want = LooksLike(screen.At(r, c));
      CallerCell got = caller.At(r, c);
      // The caller's blink takes the place of bright (the digit 5 where
      // the 1 was), so the caller sees the dark form of a bright colour
      // that blinks on the sysop's screen.
      if (want.blink && got.blink && got.fg == (want.fg & 7)) got.fg = want.fg;
      if (SameLook(want, got)) continue;
      // Eight cells are described; a ninth ends the report at once, before the cursor is looked
      // at.
      if (++shown > 8) return out + "...\n";
      out += "cell " + std::to_string(r) + "," + std::to_string(c) + ": caller " + Describe(got) +
             ", screen " + Describe(want) + "\n  caller row: " + caller.RowCp437(r) +
             "\n  screen row: " + screen.RowText(r) + "\n";
    }
  }
  if (cursor && (caller.Row() != screen.Row() || caller.Col() != screen.Col())) {
    out += "cursor: caller " + std::to_string(caller.Row()) + "," + std::to_string(caller.Col()) +
           ", screen " + std::to_string(screen.Row()) + "," + std::to_string(screen.Col()) + "\n";
  }
  return out;
}

std::string Differences(const CallerView& a, const CallerView& b) {
  std::string out;
  // Sizes come first, as the loop uses one index for both views.
  if (a.rows != b.rows || a.cols != b.cols) return "sizes differ\n";
  int shown = 0;
  for (size_t i = 0; i < a.cells.size(); ++i) {
    if (SameLook(a.cells[i], b.cells[i])) continue;
    if (++shown > 8) return out + "...\n";
    // Undoes the row-by-row order: index 165 at 80 columns is row 3, column 6.
    const int r = static_cast<int>(i) / a.cols + 1;
    const int c = static_cast<int>(i) % a.cols + 1;
    out += "cell " + std::to_string(r) + "," + std::to_string(c) + ": " + Describe(a.cells[i]) +
           " against " + Describe(b.cells[i]) + "\n";
  }
  if (a.row != b.row || a.col != b.col) {
    out += "cursor: " + std::to_string(a.row) + "," + std::to_string(a.col) + " against " +
           std::to_string(b.row) + "," + std::to_string(b.col) + "\n";
  }
  if (a.bells != b.bells) {
    out += "bells: " + std::to_string(a.bells) + " against " + std::to_string(b.bells) + "\n";
  }
  return out;
}
