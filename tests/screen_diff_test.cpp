#include "term/screen_diff.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "term/terminal_model.h"
#include "term/utf8.h"
#include "tests/support/caller_terminal.h"

namespace {

// Row 5 shows "ABCDEFGH" in yellow with the cursor after it; the pen is
// what the terminal is left with after drawing that from nothing.
struct Start {
  TerminalModel model;
  TermPen pen;
  Start() {
    model.Write("\x1b[1;33;40m\x1b[5;1fABCDEFGH");
    RenderScreenDiff(nullptr, model.View(), pen);
  }
};

struct Case {
  const char* name;
  const char* change;  // door bytes drawn over the start screen
  const char* sent;    // what the caller must be sent, no more
};

const Case kCases[] = {
    {"nothing changed", "", ""},
    {"cursor moved back over cells it can rewrite", "\x1b[5;3f", "\rAB"},
    {"next cell in the same colour", "I", "I"},
    {"same glyph rewritten", "\x1b[5;1fA", "\rA"},
    {"colour change sends only the changed part", "\x1b[1;31;40m\x1b[5;9fI", "\x1b[31mI"},
    {"dimming needs a reset, which names both colours", "\x1b[0;33;40m\x1b[5;9fI",
     "\x1b[0;33;40mI"},
    {"a gap of blanks in another colour is jumped", "\x1b[5;11fK", "\x1b[2CK"},
    {"a short gap of drawn cells is written over", "\x1b[5;1fa\x1b[5;4fX", "\raBCX"},
    {"next row start by CR LF", "\x1b[6;1fZ", "\r\nZ"},
    {"far cell by position", "\x1b[20;40fZ", "\x1b[20;40HZ"},
    {"end of row blanked by erase", "\x1b[5;1f\x1b[K", "\r\x1b[K"},
    {"after the last column the next move is absolute", "\x1b[5;80fX\x1b[6;2fY",
     "\x1b[71CX\x1b[6;2HY"},
};

class ScreenDiffCase : public testing::TestWithParam<Case> {};

TEST_P(ScreenDiffCase, SendsOnlyWhatChanged) {
  const Case& c = GetParam();
  Start start;
  const Screen shown = start.model.View();
  start.model.Write(c.change);
  const std::string sent = RenderScreenDiff(&shown, start.model.View(), start.pen);
  EXPECT_EQ(sent, c.sent);

  // Whatever it chose, the caller's terminal ends up showing the door's screen.
  CallerTerminal caller;
  TermPen pen;
  caller.Feed(RenderScreenDiff(nullptr, shown, pen));
  caller.Feed(sent);
  EXPECT_EQ(Differences(caller, start.model.View(), 1, Screen::kRows), "");
}

std::string RowName(const testing::TestParamInfo<Case>& row) {
  std::string name;
  for (const char* p = row.param.name; *p; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(ScreenDiff, ScreenDiffCase, testing::ValuesIn(kCases), RowName);

TEST(ScreenDiff, AnUnknownScreenIsClearedAndDrawnWhole) {
  TerminalModel door;
  door.Write("\x1b[1;36;44m\x1b[2J\x1b[3;3fHi");
  // The caller's terminal had something else entirely.
  CallerTerminal caller;
  caller.Feed("\x1b[0;31;42mgarbage everywhere\x1b[10;10fmore\x1b[7m");
  TermPen pen;
  caller.Feed(RenderScreenDiff(nullptr, door.View(), pen));
  EXPECT_EQ(Differences(caller, door.View(), 1, Screen::kRows), "");
}

// A terminal's own colours are its theme's (a light background, often): a
// reset that names no colour would show them where the door drew black.
TEST(ScreenDiff, EveryResetNamesTheColoursItMeans) {
  TerminalModel door;
  door.Write("\x1b[1;37;40m\x1b[2J\x1b[1;1fbright white\x1b[0;37;40m grey\x1b[5;1f\x1b[1;33;40mY");
  CallerTerminal caller;
  TermPen pen;
  caller.Feed(RenderScreenDiff(nullptr, door.View(), pen));
  const Screen first = door.View();
  door.Write("\x1b[0;37;40m\x1b[5;1fy\x1b[0m\x1b[2J\x1b[3;3fafter a reset");
  caller.Feed(RenderScreenDiff(&first, door.View(), pen));
  EXPECT_EQ(Differences(caller, door.View(), 1, Screen::kRows), "");
  for (int r = 1; r <= Screen::kRows; ++r) {
    for (int c = 1; c <= Screen::kCols; ++c) {
      ASSERT_NE(caller.At(r, c).bg, CallerCell::kDefault) << r << "," << c;
    }
  }
}

TEST(ScreenDiff, AScreenMostlyBlankIsClearedRatherThanBlankedCellByCell) {
  TerminalModel door;
  door.Write("\x1b[0;37;44m");
  for (int r = 1; r <= 25; ++r)
    door.Write("\x1b[" + std::to_string(r) + ";1f" + std::string(80, 'x'));
  const Screen full = door.View();
  TermPen pen;
  RenderScreenDiff(nullptr, full, pen);
  door.Write("\x1b[0m\x1b[2J\x1b[12;30fcentre");
  const std::string sent = RenderScreenDiff(&full, door.View(), pen);
  EXPECT_NE(sent.find("\x1b[2J"), std::string::npos) << sent;
  CallerTerminal caller;
  TermPen fresh;
  caller.Feed(RenderScreenDiff(nullptr, full, fresh));
  caller.Feed(sent);
  EXPECT_EQ(Differences(caller, door.View(), 1, Screen::kRows), "");
  EXPECT_LT(sent.size(), 40u) << sent;
}

// A screen of random cells as the door's copy of the caller's can hold
// them: any glyph but the controls its painter obeys (NUL, BEL, BS, TAB,
// LF, CR, ESC), any attribute, the cursor anywhere. `base` (when given)
// is kept apart from `changes` cells.
Screen RandomScreen(std::mt19937& rng, const Screen* base, int changes) {
  Screen s = base ? *base : Screen();
  std::uniform_int_distribution<int> byte(0, 255), row(1, 25), col(1, 80), len(1, 12);
  while (changes > 0) {
    const int r = row(rng), c = col(rng), n = len(rng);
    const auto attr = static_cast<uint8_t>(byte(rng) % 3 == 0 ? byte(rng) : 0x07);
    const bool blanks = byte(rng) % 3 == 0;
    for (int k = 0; k < n && c + k <= 80; ++k, --changes) {
      int ch = blanks ? ' ' : byte(rng);
      if (ch == 0 || (ch >= 7 && ch <= 10) || ch == '\r' || ch == 0x1B) ch = '#';
      s.Put(r, c + k, Cell{static_cast<uint8_t>(ch), attr});
    }
  }
  s.SetCursorRaw(row(rng), col(rng), false);
  return s;
}

// For random pairs of screens, what the diff output sends, applied by a
// UTF-8 caller's terminal (libvterm) showing the first, gives the second;
// whether the terminal's pen is known or not.
TEST(ScreenDiff, RandomPairsOfScreensOnACallersTerminal) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    const Screen a = RandomScreen(rng, nullptr, 600);
    const Screen b = RandomScreen(rng, seed % 5 == 0 ? nullptr : &a, static_cast<int>(seed * 12));
    CallerTerminal caller(CallerSet::kUtf8);
    Utf8Encoder encoder;
    const auto feed = [&](const std::string& sent) {
      std::string utf8;
      encoder.Append(sent, utf8);
      caller.Feed(utf8);
    };
    TermPen pen;
    feed(RenderScreenDiff(nullptr, a, pen));
    ASSERT_EQ(Differences(caller, AsDiffOutputDrawsIt(a), 1, Screen::kRows), "");
    if (seed % 3 == 0) pen = TermPen{};  // plain bytes went out in between
    feed(RenderScreenDiff(&a, b, pen));
    ASSERT_EQ(Differences(caller, AsDiffOutputDrawsIt(b), 1, Screen::kRows), "");
  }
}

// A display file's form feed, painted as the PC's glyph, never reaches the
// caller as the byte: it would clear a BBS terminal's screen.
TEST(ScreenDiff, AFormFeedsGlyphIsNeverSentAsTheByte) {
  TerminalModel door;
  door.Write("\x1b[1;37;40m\x1b[2J\x1b[3;3fa\fb");
  TermPen pen;
  const std::string sent = RenderScreenDiff(nullptr, door.View(), pen);
  EXPECT_EQ(sent.find('\f'), std::string::npos) << sent;
  CallerTerminal caller;
  caller.Feed(sent);
  EXPECT_EQ(caller.RowText(3), "  a b");
  EXPECT_EQ(caller.Col(), 6);
}

}  // namespace
