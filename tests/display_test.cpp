/*
 * Runs the door's text output against a harness that records the bytes sent to the caller and
 * keeps the local screen, so one call can be checked on both sides. The fixture sets the global
 * door state to a remote ANSI caller before each test, and a test then changes the flags it needs.
 * Checks on sent see everything since the last clear.
 */
#include "frame/display.h"

#include <gtest/gtest.h>

#include "runtime/port.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"

namespace {

const std::string E = "\x1b";

// A remote ANSI caller with colour graphics, the local display on.
void RemoteAnsiCaller() {
  door.esc = E;
  door.crlf = "\r\n";
  door.clearScreenSeq = E + "[1;37;40m" + E + "[2J";
  door.localMode = 0;
  // These flags hold -1 for on and 0 for off.
  door.screenOn = -1;
  door.ansiOn = -1;
  door.graphicsOn = -1;
  door.curRow = 1;
  door.curCol = 1;
  PortOpen(1, 8, 0, 0, 2);
}

}  // namespace

class DisplayTest : public ::testing::Test {
 protected:
  // The harness member is constructed before SetUp runs, so its constructor cannot overwrite the
  // door state set here.
  void SetUp() override { RemoteAnsiCaller(); }
  DoorHarness h;
};

TEST_F(DisplayTest, HighlightedTextToAnAnsiCaller) {
  Display("Thank you for using ^Zelk Vondo^", 14, 0, 0, 0, 5, 1, 0, 0, 0);
  // The closing marker resets all attributes, so the base colour has to be sent again after it.
  EXPECT_EQ(h.port.writes.back(), E + "[5;1f" + E + "[1;33;40mThank you for using " + E +
                                      "[1;31;40mZelk Vondo" + E + "[0m" + E + "[1;33;40m" +
                                      std::string(1, '\0'));
  // The string has 32 characters with both markers, but only 30 reach the screen.
  EXPECT_EQ(door.curCol, 1 + 32);  // the markers count
  EXPECT_EQ(h.screen().RowText(5), "Thank you for using Zelk Vondo");
  EXPECT_EQ(h.screen().At(5, 21).attr, 12);
  EXPECT_EQ(h.screen().At(5, 1).attr, 14);
}

TEST_F(DisplayTest, PlainCallerGetsTheTextWithItsMarkers) {
  door.ansiOn = 0;
  Display("Thank you for using ^Zelk Vondo^", 14, 0, 1, 1, 5, 1, 0, 0, 0);
  EXPECT_EQ(h.port.sent, "Thank you for using ^Zelk Vondo^\a" + std::string(1, '\0'));
}

TEST_F(DisplayTest, ColourTablesAndBlink) {
  struct Case {
    int fg, bg, blink;
    std::string sequence;
    int localAttr;
  };
  // PC and ANSI colour numbers differ: foreground 1 is blue, sent as 34, and 6 on 3 goes out as 33
  // on 46.
  const Case cases[] = {
      {7, 0, 0, "[1;37;40m", 15},          // grey shows bright white
      {16, 9, 0, "[1;37;40m", 15},         // out of range: white on black
      {12, 0, 1, "[5;31;40m", 0x80 | 12},  // blinks in normal red, bright red locally + 16
      {1, 7, 0, "[0;34;47m", 0x70 | 1},   {6, 3, 0, "[0;33;46m", 0x30 | 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    h.port.sent.clear();
    Display("x", c.fg, c.bg, c.blink, 0, 2, 1, 0, 0, 0);
    // The 7 covers the six bytes of the cursor move plus the escape that starts the colour
    // sequence.
    EXPECT_EQ(h.port.sent.substr(0, 7 + c.sequence.size()), E + "[2;1f" + E + c.sequence);
    EXPECT_EQ(h.screen().At(2, 1).attr, c.localAttr);
  }
}

TEST_F(DisplayTest, FirstMarkerThatOccursTwiceWins) {
  // The @ occurs once and stays as text, while the pair of ^ is removed and colours the c, now in
  // column 4.
  Display("a@b^c^d", 15, 0, 0, 0, 3, 1, 0, 0, 0);
  EXPECT_EQ(h.screen().RowText(3), "a@bcd");
  EXPECT_EQ(h.screen().At(3, 4).attr, 12);
  EXPECT_EQ(h.screen().At(3, 2).attr, 15);
}

TEST_F(DisplayTest, NoGraphicsShowsEverythingWhite) {
  door.graphicsOn = 0;
  Display("a{b}c{d", 12, 4, 0, 0, 3, 1, 0, 0, 0);
  EXPECT_EQ(h.screen().RowText(3), "ab}cd");
  for (int col = 1; col <= 5; ++col) EXPECT_EQ(h.screen().At(3, col).attr, 15) << col;
  EXPECT_EQ(h.port.sent.find(E + "[1;33;"), std::string::npos);
}

TEST_F(DisplayTest, EmptyTextStillPositionsAnAnsiCaller) {
  Display("", 10, 0, 0, 0, 4, 7, 0, 0, 0);
  EXPECT_EQ(h.port.sent, E + "[4;7f" + E + "[1;32;40m" + std::string(1, '\0'));
  EXPECT_EQ(door.curCol, 7);
}

TEST_F(DisplayTest, NewlineCentreAndCase) {
  Display("abc", 15, 0, 0, 0, 23, 0, 1, 1, 1);
  // Three characters centred on 80 columns start at 38, and the line break takes the place of the
  // trailing NUL.
  EXPECT_EQ(h.port.sent, E + "[23;38f" + E + "[1;37;40mABC\r\n");
  EXPECT_EQ(door.curRow, 24);
  EXPECT_EQ(door.curCol, 1);
}

TEST_F(DisplayTest, LocalCallWithDisplayOffOnlyMovesTheCursor) {
  door.localMode = 1;
  door.screenOn = 0;
  Display("hidden", 15, 0, 0, 0, 6, 3, 0, 0, 0);
  EXPECT_TRUE(h.port.sent.empty());
  EXPECT_EQ(h.screen().RowText(6), "");
  EXPECT_EQ(door.curCol, 9);
}

TEST_F(DisplayTest, OutputStopsAtRow23AndClrScrnClearsBoth) {
  door.curRow = 22;
  Output(3);
  // Three line breaks from row 22 would reach 25; the tracked row stops at 23 although all three
  // are sent.
  EXPECT_EQ(door.curRow, 23);
  EXPECT_EQ(h.port.sent, "\r\n\r\n\r\n");
  h.port.sent.clear();
  ClrScrn();
  EXPECT_EQ(h.port.sent, door.clearScreenSeq + E + "[H");
  door.ansiOn = 0;
  h.port.sent.clear();
  ClrScrn();
  EXPECT_EQ(h.port.sent, "\f");
  EXPECT_EQ(h.screen().At(24, 80).attr, 0x70);
  EXPECT_EQ(h.screen().WindowBottom(), 23);
}
