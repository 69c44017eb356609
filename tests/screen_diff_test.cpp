#include "term/screen_diff.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "term/terminal_model.h"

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
    {"dimming needs a reset", "\x1b[0;33;40m\x1b[5;9fI", "\x1b[0;33mI"},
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

  // Whatever it chose, the terminal ends up showing the door's screen.
  TerminalModel caller;
  TermPen pen;
  caller.Write(RenderScreenDiff(nullptr, shown, pen));
  caller.Write(sent);
  EXPECT_TRUE(caller.View() == start.model.View());
  EXPECT_EQ(caller.View().Row(), start.model.View().Row());
  EXPECT_EQ(caller.View().Col(), start.model.View().Col());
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
  TerminalModel caller;
  caller.Write("\x1b[0;31;42mgarbage everywhere\x1b[10;10fmore\x1b[7m");
  TermPen pen;
  caller.Write(RenderScreenDiff(nullptr, door.View(), pen));
  EXPECT_TRUE(caller.View() == door.View());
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
  EXPECT_LT(sent.size(), 40u) << sent;
}

}  // namespace
