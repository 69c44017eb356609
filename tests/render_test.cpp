/*
 * Checks the bytes the renderer sends, by exact comparison for small changes and by playing them
 * into a model terminal for whole screens. A Screen is mapped to a Frame, RenderFrame turns it
 * into bytes, Vt::Apply interprets them, and ExpectShows compares the model with the Screen. A
 * null previous screen asks for a full draw; otherwise only the differences are sent. The model
 * keeps cells and cursor from one Apply to the next, so a diff has to follow a draw of the screen
 * it was computed against.
 */
#include "term/render.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "term/cp437.h"
#include "term/viewport.h"
#include "tests/support/term_model.h"

namespace {

// The terminal as far as the renderer may use it: CUP, full SGR (and the
// plain reset and clear before a full redraw), cursor visibility, BEL and
// UTF-8 glyphs, autowrap off. Anything else, a glyph at an
// unknown position or in an attribute not sent in this output, is a fault.
struct Vt {
  std::array<Cell, Screen::kRows * Screen::kCols> cells{};
  int row = 0;  // 0: unknown
  int col = 0;
  bool visible = false;
  int bells = 0;
  int cups = 0;
  int sgrs = 0;
  std::vector<std::string> faults;

  // Rows and columns count from 1 and cells lie row by row: row 2, column 3 is index 1 * 80 + 2 =
  // 82.
  const Cell& At(int r, int c) const { return cells[(r - 1) * Screen::kCols + (c - 1)]; }

  void Apply(std::string_view out) {
    int attr = -1;  // what the terminal had before this output is not to be relied on
    size_t i = 0;
    while (i < out.size()) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == 0x1B) {
        // The attribute goes in by reference here because a colour sequence changes it for the
        // glyphs that follow; Glyph only reads it.
        i = Csi(out, i, attr);
      } else if (b == 7) {
        ++bells, ++i;
      } else if (b < 0x20 || b == 0x7F) {
        Fault("raw control byte " + std::to_string(b)), ++i;
      } else {
        i = Glyph(out, i, attr);
      }
    }
  }

  void Fault(const std::string& what) { faults.push_back(what); }

  // Parses one sequence starting at the ESC and returns the index of the first byte not consumed.
  // Malformed input is recorded as a fault and still moves the index on, so Apply's loop ends. For
  // "\x1b[5;10H" the parameters are "5;10", n becomes {5, 10} and the final byte is H.
  size_t Csi(std::string_view out, size_t i, int& attr) {
    size_t end = i + 1;
    if (end >= out.size() || out[end] != '[') {
      Fault("ESC without [");
      return end;
    }
    ++end;
    while (end < out.size() && out[end] >= 0x30 && out[end] <= 0x3F) ++end;
    if (end >= out.size()) {
      Fault("unfinished CSI");
      return end;
    }
    const std::string params(out.substr(i + 2, end - i - 2));
    const char final = out[end];
    std::vector<int> n;
    // Running up to and including the size counts an empty parameter too, so an empty string gives
    // one 0. "?25" also becomes a single 0, which is why cursor visibility is matched on the text
    // further down.
    for (size_t p = 0; p <= params.size();) {
      const size_t semi = std::min(params.find(';', p), params.size());
      n.push_back(std::atoi(params.substr(p, semi - p).c_str()));
      p = semi + 1;
    }
    if (final == 'H' && n.size() == 2 && n[0] >= 1 && n[0] <= 25 && n[1] >= 1 && n[1] <= 80) {
      row = n[0], col = n[1], ++cups;
    } else if (final == 'm' && params == "0") {
      attr = -1;  // the terminal's own colours: no glyph may rely on them
    } else if (final == 'J' && params == "2") {
      // Clearing leaves the cursor position alone, so a full draw still has to send a move before
      // its first glyph.
      cells.fill(Cell{' ', 0x07});
    } else if (final == 'm' && n.size() >= 3 && n[0] == 0) {
      // Only full colour sequences are counted; the plain reset above is left out of sgrs.
      attr = SgrAttribute(n, faults), ++sgrs;
    } else if (params == "?25" && (final == 'h' || final == 'l')) {
      visible = final == 'h';
    } else {
      Fault("unexpected CSI " + params + final);
    }
    return end + 1;
  }

  // Decodes one UTF-8 character and stores it as its CP437 byte. For é, bytes C3 A9, the length is
  // 2 and the value (3 << 6) | 0x29 = 0xE9, which maps to 0x82. Three bytes are the longest form
  // handled, enough for every CP437 glyph.
  size_t Glyph(std::string_view out, size_t i, int attr) {
    const auto b0 = static_cast<unsigned char>(out[i]);
    const size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : 3;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
    for (size_t k = 1; k < len && i + k < out.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(out[i + k]) & 0x3F);
    }
    const uint8_t ch = UnicodeToCp437(cp);
    if (ch == 0) Fault("not a CP437 glyph");
    if (row == 0 || col > Screen::kCols) Fault("glyph at an unknown position");
    if (attr < 0) Fault("glyph before any SGR in this output");
    // A glyph at an unknown position has already been recorded as a fault; storing it as well
    // would index outside its row, or before the array when row is 0.
    if (row != 0 && col <= Screen::kCols) {
      cells[(row - 1) * Screen::kCols + (col - 1)] = Cell{ch, static_cast<uint8_t>(attr)};
      ++col;  // at 81 the position is unknown, as with autowrap off
    }
    return i + len;
  }
};

// The local screen on an 80x25 terminal, as the console draws it.
Frame FrameOf(const Screen& s) {
  // A new viewport for each call means no scroll position carries over from one frame to the next.
  Viewport viewport;
  return viewport.Map(s, TermSize{Screen::kRows, Screen::kCols});
}

std::string Render(const Screen* previous, const Screen& next) {
  if (!previous) return RenderFrame(nullptr, FrameOf(next));
  const Frame before = FrameOf(*previous);
  return RenderFrame(&before, FrameOf(next));
}

// What a terminal shows for a screen: byte 0 is drawn as a blank.
void ExpectShows(const Vt& vt, const Screen& s) {
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(vt.faults.empty()) << vt.faults.front();
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      Cell want = s.At(r, c);
      if (want.ch == 0) want.ch = ' ';
      // Stops at the first wrong cell instead of reporting up to 2000 of them; the cursor checks
      // below are then skipped.
      ASSERT_EQ(vt.At(r, c), want) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(vt.row, s.Row());
  EXPECT_EQ(vt.col, s.Col());
  EXPECT_EQ(vt.visible, s.CursorVisible());
}

// Removes well-formed CSI sequences; what is left is what the terminal
// would take as text or as a bare control.
std::string StripCsi(std::string_view s) {
  // An ESC that does not begin a complete sequence is kept, so the caller's check sees it:
  // "\x1b[2Jab" becomes "ab", while "\x1b]0" stays as it is.
  std::string rest;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      size_t j = i + 2;
      while (j < s.size() && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
      if (j < s.size() && s[j] >= 0x40 && s[j] <= 0x7E) {
        // Stops on the final byte; the loop's own increment steps past it.
        i = j;
        continue;
      }
    }
    rest += s[i];
  }
  return rest;
}

TEST(Render, FullScreenDrawsGlyphsAndColours) {
  Screen s;
  s.Locate(2, 3);
  s.SetColors(14, 1);
  s.Print("\xCD\xDB\x82");  // ═ █ é
  s.SetColors(7, 0);
  const std::string out = Render(nullptr, s);

  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40m ", 0), 0u)
      << "starts by clearing, placing and colouring";
  EXPECT_NE(out.find("\x1b[0;93;44m═█é\x1b[0;37;40m"), std::string::npos);
  // The two closing sequences are 6 bytes each. Printing three glyphs from column 3 leaves the
  // cursor at column 6.
  EXPECT_EQ(out.substr(out.size() - 12), "\x1b[2;6H\x1b[?25h");
  Vt vt;
  vt.Apply(out);
  ExpectShows(vt, s);
  // One for the default colours, one for 14 on 1, and one for the return to the default.
  EXPECT_EQ(vt.sgrs, 3) << "an SGR only where the attribute changes";
}

// The low four bits give the foreground, the next three the background and the top bit blinking.
// The attribute has blue in its lowest bit and SGR has red there, so 1 becomes 34 and 4 becomes
// 31. For 0x8C, foreground 12 gives 91, background 0 gives 40 and the top bit adds 5.
TEST(Render, AttributesBecomeFullSgr) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x00, "\x1b[0;30;40m"},   {0x01, "\x1b[0;34;40m"},
      {0x02, "\x1b[0;32;40m"}, {0x03, "\x1b[0;36;40m"},   {0x04, "\x1b[0;31;40m"},
      {0x05, "\x1b[0;35;40m"}, {0x06, "\x1b[0;33;40m"},   {0x08, "\x1b[0;90;40m"},
      {0x0E, "\x1b[0;93;40m"}, {0x0F, "\x1b[0;97;40m"},   {0x10, "\x1b[0;30;44m"},
      {0x40, "\x1b[0;30;41m"}, {0x30, "\x1b[0;30;46m"},   {0x60, "\x1b[0;30;43m"},
      {0x70, "\x1b[0;30;47m"}, {0x8C, "\x1b[0;91;40;5m"}, {0xFF, "\x1b[0;97;47;5m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    Screen before;
    Screen after;
    // Put leaves the cursor at 1;1, so the expected output ends by moving back there after the
    // glyph.
    after.Put(3, 4, Cell{'x', c.attr});
    EXPECT_EQ(Render(&before, after), std::string("\x1b[3;4H") + c.sgr + "x\x1b[1;1H");
  }
}

TEST(Render, OneChangedCellIsOneMoveOneSgrOneGlyph) {
  Screen before;
  before.Print("some text");
  Screen after = before;
  after.Locate(5, 10);
  after.SetColors(12, 0);
  after.Print("x");  // leaves the cursor just after the glyph
  // The glyph itself takes the terminal cursor to 5;11, where the screen's cursor already is, so
  // no closing move is expected.
  EXPECT_EQ(Render(&before, after), "\x1b[5;10H\x1b[0;91;40mx");

  after.Locate(1, 1);
  EXPECT_EQ(Render(&before, after), "\x1b[5;10H\x1b[0;91;40mx\x1b[1;1H");
}

TEST(Render, RunsNeedOneMoveAndGapsAnother) {
  Screen before;
  Screen after;
  after.Locate(3, 5);
  after.Print("abc");
  after.Locate(3, 10);
  after.Print("d");
  after.Locate(3, 80);
  after.Print("e");  // after column 80 the terminal cursor is unknown
  after.Locate(4, 1);
  after.Print("f");
  after.Locate(25, 80);
  after.Print("z");  // the bottom-right cell is safe with autowrap off
  Vt vt;
  vt.Apply(Render(nullptr, before));
  // The first draw only brings the model to the earlier screen; its moves must not count towards
  // the diff's.
  vt.cups = 0;
  vt.Apply(Render(&before, after));
  ExpectShows(vt, after);
  EXPECT_EQ(vt.cups, 6) << "3;5, 3;10, 3;80, 4;1, 25;80 and the final cursor";
}

TEST(Render, CellContentNeverBecomesAControlCode) {
  Screen s;
  for (int b = 0; b < 256; ++b) {
    // Lays out all 256 byte values 64 to a row: byte 200 goes to row 1 + 3 = 4, column 1 + 8 = 9.
    // Put stores them as cells, whereas Print would act on the BEL.
    s.Put(1 + b / 64, 1 + b % 64, Cell{static_cast<uint8_t>(b), 0x07});
  }
  s.Locate(10, 1);
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and would swallow the "31".
  s.Print(
      "\x1b[2J\x1b]0;title\x07\x9b"
      "31m\r\n\x08\x7f");  // Print rings the BEL, the rest are glyphs

  const Screen blank;
  for (const Screen* previous : {static_cast<const Screen*>(nullptr), &blank}) {
    const std::string out = Render(previous, s);
    const std::string rest = StripCsi(out);
    for (char c : rest) {
      const auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 || b == 7) << "control byte " << int{b};  // ESC included
    }
    Vt vt;
    // Puts the model in the state the diff against the blank screen expects; the full draw clears
    // it again anyway.
    vt.Apply(Render(nullptr, Screen()));
    vt.Apply(out);
    ExpectShows(vt, s);
  }
}

TEST(Render, BellsRingOncePerNewBellUpToThree) {
  struct Case {
    int rung;
    int shown;
    size_t expected;
  };
  const Case cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {10, 0, 3},
                        {6, 4, 2}, {5, 5, 0}, {3, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rung) + " rung, " + std::to_string(c.shown) + " shown");
    // The difference is held between 0 and 3: 10 - 0 gives three bells, and 3 - 5 = -2 gives an
    // empty string.
    EXPECT_EQ(BellBytes(c.rung - c.shown), std::string(c.expected, '\a'));
  }
}

TEST(Render, CursorVisibilityIsSentWhenItChanges) {
  Screen shown;
  Screen hidden;
  hidden.ShowCursor(false);
  EXPECT_EQ(Render(&shown, hidden), "\x1b[?25l");
  EXPECT_EQ(Render(&hidden, shown), "\x1b[?25h");
  // With nothing changed, not even the cursor state is sent. A full draw sends it in either state,
  // as it assumes nothing about the terminal.
  EXPECT_EQ(Render(&hidden, hidden), "");
  EXPECT_NE(Render(nullptr, hidden).find("\x1b[?25l"), std::string::npos);
  EXPECT_NE(Render(nullptr, shown).find("\x1b[?25h"), std::string::npos);
}

TEST(Render, OnlyACursorMoveIsOneCup) {
  Screen before;
  before.Print("text");
  Screen after = before;
  EXPECT_EQ(Render(&before, after), "");
  after.Locate(7, 33);
  EXPECT_EQ(Render(&before, after), "\x1b[7;33H");
}

// A random screen; `base` (when given) is kept apart from `changes` cells.
Screen RandomScreen(std::mt19937& rng, const Screen* base, int changes) {
  // Writes runs of 1 to 12 cells, cut off at column 80, until the count is used up. The count is
  // tested only between runs, so up to 11 extra cells can be written, and runs may overlap.
  Screen s = base ? *base : Screen();
  std::uniform_int_distribution<int> byte(0, 255), row(1, 25), col(1, 80), len(1, 12);
  while (changes > 0) {
    const int r = row(rng), c = col(rng), n = len(rng);
    // About three runs in four keep 0x07, so the output has both stretches of one colour and
    // changes between runs.
    const auto attr = static_cast<uint8_t>(byte(rng) % 4 == 0 ? byte(rng) : 0x07);
    for (int k = 0; k < n && c + k <= 80; ++k, --changes) {
      s.Put(r, c + k, Cell{static_cast<uint8_t>(byte(rng)), attr});
    }
  }
  s.Locate(row(rng), col(rng));
  s.ShowCursor(byte(rng) % 2 == 0);
  return s;
}

TEST(Render, DiffOnTopOfAFullDrawShowsTheSameAsAFullDraw) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const Screen a = RandomScreen(rng, nullptr, 400);
    // Every fourth seed draws a second screen unrelated to the first, which makes for a large
    // diff. The others alter from about 10 cells (seed 1) to about 390 (seed 39) of the first.
    const Screen b = RandomScreen(rng, seed % 4 == 0 ? nullptr : &a, static_cast<int>(seed * 10));
    Vt diffed;
    diffed.Apply(Render(nullptr, a));
    diffed.Apply(Render(&a, b));
    Vt full;
    full.Apply(Render(nullptr, b));
    // Agreement alone would not reveal an error common to both paths, so each is also compared
    // with the screen itself.
    EXPECT_EQ(diffed.cells, full.cells);
    ExpectShows(diffed, b);
    ExpectShows(full, b);
  }
}

}  // namespace
