#include "bulletin/show_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frame/display.h"
#include "platform/files.h"
#include "runtime/port.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/caller_terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/text.h"

namespace {

const std::string E = "\x1b";

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

std::string Numbered(const char* format, int n) {
  char text[100];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

// A remote ANSI caller with the local display on, the screens just cleared.
class ShowFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.PrepareCaller(true);
    ASSERT_FALSE(h.Run(DoorInit));
    door.ansiOn = -1;
    h.port.sent.clear();
    h.port.writes.clear();
  }
  bool Show(std::string& name) {
    return h.Run([&] { ShowFile(name); });
  }
  bool Show(const std::string& name) {
    std::string copy = name;
    return Show(copy);
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 23; ++row) rows.push_back(h.screen().RowText(row));
    return rows;
  }
  // The local screen mirrors the caller's: libvterm as the caller's
  // terminal, 23 rows high like the sysop's window above the status rows,
  // shows the same cells. The files' own codes leave colours to the
  // terminal's theme, a dark one here.
  void ExpectMirror() const {
    CallerTerminal caller(CallerSet::kCp437, 23);
    caller.AssumeDarkTheme();
    caller.Feed(h.port.sent);
    EXPECT_EQ(Differences(caller, h.screen(), 1, 23, false), "");
  }
  DoorHarness h;
};

}  // namespace

TEST_F(ShowFileTest, MissingFileIsSaidAndWaitedOn) {
  std::string name = "  NOPE.ANS  ";
  ASSERT_FALSE(Show(name));
  EXPECT_EQ(name, "NOPE.ANS");
  // One line break, then centred: (80 - 15) / 2 = column 32.
  EXPECT_EQ(h.screen().RowText(2), Blanks(31) + "File not found!");
  EXPECT_EQ(h.screen().At(2, 32).attr, 12);
  EXPECT_NE(h.port.sent.find("File not found!\a\r\n"), std::string::npos);
  EXPECT_EQ(h.waiter.slept, 2);
}

TEST_F(ShowFileTest, NameBetweenBlanksIsFoundAndTheFileClosed) {
  h.WriteFile("INST.ASC", "Welcome\r\n");
  const int free = FreeFile();
  std::string name = " INST.ASC ";
  ASSERT_FALSE(Show(name));
  EXPECT_EQ(name, "INST.ASC");
  EXPECT_EQ(h.screen().RowText(1), "Welcome");
  EXPECT_EQ(h.screen().At(1, 1).attr, 15);
  EXPECT_EQ(FreeFile(), free);
}

TEST_F(ShowFileTest, EmptyFileOnlyClearsTheScreens) {
  h.WriteFile("EMPTY.ASC", "");
  ASSERT_FALSE(Show("EMPTY.ASC"));
  EXPECT_EQ(h.port.sent, door.clearScreenSeq + E + "[H");
}

TEST_F(ShowFileTest, FiftyPlainLinesPauseAfter21And42) {
  std::string text;
  for (int i = 1; i <= 50; ++i) text += Numbered("Line %02d\r\n", i);
  h.WriteFile("LONG.ASC", text);
  std::vector<std::vector<std::string>> pauses;
  h.Then([&] { pauses.push_back(Rows()); }).Caller("\r");
  h.Then([&] { pauses.push_back(Rows()); }).Caller("x");
  // A third pause would wait on an empty script until the idle time-out.
  ASSERT_FALSE(Show("LONG.ASC"));
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(Occurrences(h.port.sent, "to Exit"), 2u);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    for (int row = 1; row <= 21; ++row) {
      EXPECT_EQ(pauses[page][row - 1], Numbered("Line %02d", page * 21 + row));
    }
    EXPECT_EQ(pauses[page][21], "");
    // The second prompt text starts where the markers of the first would end.
    EXPECT_EQ(pauses[page][22],
              Blanks(20) + "Press <ENTER> to Continue or" + Blanks(2) + "<E> to Exit");
  }
  for (int row = 1; row <= 8; ++row)
    EXPECT_EQ(h.screen().RowText(row), Numbered("Line %02d", 42 + row));
  EXPECT_EQ(h.screen().RowText(9), "");
}

TEST_F(ShowFileTest, AnsweringEAtAPauseStops) {
  std::string text;
  for (int i = 1; i <= 50; ++i) text += Numbered("Line %02d\r\n", i);
  h.WriteFile("LONG.ASC", text);
  const int free = FreeFile();
  h.Caller("e");
  ASSERT_FALSE(Show("LONG.ASC"));
  EXPECT_EQ(door.inputText, "e");
  EXPECT_NE(h.port.sent.find("Line 21"), std::string::npos);
  EXPECT_EQ(h.port.sent.find("Line 22"), std::string::npos);
  EXPECT_EQ(FreeFile(), free);
}

TEST_F(ShowFileTest, AnsiLinesThatEndOpenNeverPause) {
  // Each line fills the 80 columns and ends with a colour reset, as a
  // drawing program saves a screen; the terminal wraps to the next row.
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    std::string row = Numbered("Row %02d ", i);
    row += std::string(80 - row.size(), static_cast<char>('a' + i % 26));
    text += E + "[1;3" + std::to_string(i % 8) + "m" + row + E + "[0m\r\n";
  }
  h.WriteFile("ART.ANS", text);
  ASSERT_FALSE(Show("ART.ANS"));
  EXPECT_EQ(Occurrences(h.port.sent, "to Exit"), 0u);
  EXPECT_EQ(h.port.sent.find("\r\n"), std::string::npos);
  EXPECT_EQ(door.curRow, 1);
  EXPECT_EQ(door.curCol, 1);
  // The last 23 rows of the drawing, on both screens alike.
  EXPECT_EQ(h.screen().RowText(1).substr(0, 7), "Row 38 ");
  EXPECT_EQ(h.screen().RowText(23).substr(0, 7), "Row 60 ");
  ExpectMirror();
}

// Terminals that keep the cursor where it was on a clear (xterm and every
// one after it) show a file drawn by cursor moves from the top-left corner
// where the door means it: the colour bulletin's title shown after the menu.
TEST_F(ShowFileTest, AClearHomesTheCallersCursorForTheFileAfterIt) {
  h.Run([] { Display("(Q)uit Game: ", 11, 0, 0, 0, 22, 55, 0, 0, 0); });
  const std::string title = "Zelk Vondo Top Ten Scores";
  h.WriteFile("ZELKVONG.BLT", E + "[1;37;40m" + E + "[27C" + title + "\r\n");
  ASSERT_FALSE(Show("ZELKVONG.BLT"));
  CallerTerminal caller;
  caller.Feed(h.port.sent);
  EXPECT_EQ(caller.RowText(1), Blanks(27) + title);
  EXPECT_EQ(caller.RowText(22), "");
  ExpectMirror();
}

// A file that resets its colours as `tput sgr0` does on xterm (ESC ( B)
// or holds a screen test (ESC # 8): neither final byte is painted on the
// sysop's screen, nor sent in diff output. An exact caller gets the bytes
// as they are, and xterm's kind runs the screen test.
TEST_F(ShowFileTest, EscapesWithIntermediatesShowNothingOnEitherScreen) {
  h.WriteFile("RESET.ANS", E + "[1;33;40mbold" + E + "(B" + E + "[m and plain\r\n");
  h.WriteFile("ALIGN.ANS", E + "[1;33;40mtest" + E + "#8 card\r\n");
  struct Case {
    const char* file;
    bool diff;
    const char* row1;
  };
  const Case cases[] = {{"RESET.ANS", false, "bold and plain"},
                        {"RESET.ANS", true, "bold and plain"},
                        {"ALIGN.ANS", true, "test card"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.diff ? " diff" : " exact"));
    PortDiffOutput(c.diff);
    h.port.sent.clear();
    ASSERT_FALSE(Show(c.file));
    PortSync();
    EXPECT_EQ(h.screen().RowText(1), c.row1);
    CallerTerminal caller;
    caller.Feed(h.port.sent);
    EXPECT_EQ(caller.RowText(1), c.row1);
    PortDiffOutput(false);
  }
}

TEST_F(ShowFileTest, MixedFileOnBothScreens) {
  const std::string title = E + "[1;33mZELK VONDO";                 // counted: no ESC at the end
  const std::string open = E + "[1;32mGreen" + E + "[0m";           // ends open
  const std::string rest = E + "[1;36m and cyan";                   // carries on after it
  const std::string moved = E + "[0mx" + E + "[5Cy and more text";  // sets its own colour
  h.WriteFile("MIX.ANS", title + "\r\nPlain {text{ here\r\n" + open + "\r\n" + rest +
                             "\r\n   indented\r\n" + moved + "\r\n");
  ASSERT_FALSE(Show("MIX.ANS"));
  EXPECT_EQ(Rows()[0], "ZELK VONDO");
  EXPECT_EQ(Rows()[1], "Plain text here");
  EXPECT_EQ(Rows()[2], "Green and cyan");
  EXPECT_EQ(Rows()[3], "   indented");
  EXPECT_EQ(Rows()[4], "x     y and more text");
  EXPECT_EQ(h.screen().At(1, 1).attr, 0x0E);
  EXPECT_EQ(h.screen().At(2, 7).attr, 14);  // between the two "{"
  EXPECT_EQ(h.screen().At(2, 1).attr, 15);
  EXPECT_EQ(h.screen().At(3, 8).attr, 0x0B);
  ExpectMirror();

  // Escape lines go out unchanged with a NUL in one write; a counted one
  // is followed by its line end.
  const auto& w = h.port.writes;
  const auto at = std::find(w.begin(), w.end(), title + '\0');
  ASSERT_NE(at, w.end());
  EXPECT_EQ(*(at + 1), "\r\n");
  const auto openAt = std::find(w.begin(), w.end(), open + '\0');
  ASSERT_NE(openAt, w.end());
  EXPECT_EQ(*(openAt + 1), rest + '\0');
  EXPECT_EQ(door.curRow, 6);
}

TEST_F(ShowFileTest, PlainLineMarkersAndAPlainTextCaller) {
  struct Case {
    int ansiOn;
    std::string sent;
  };
  const std::string white = E + "[1;37;40m";
  const Case cases[] = {
      {-1, E + "[1;1f" + white + "Say " + white + "hi" + E + "[0m" + white + " now\r\n"},
      {0, "Say }hi} now\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ansiOn);
    h.WriteFile("HI.ASC", "Say }hi} now\r\n");
    door.ansiOn = static_cast<int16_t>(c.ansiOn);
    h.port.sent.clear();
    ASSERT_FALSE(Show("HI.ASC"));
    EXPECT_EQ(h.port.sent.substr(h.port.sent.size() - c.sent.size()), c.sent);
    EXPECT_EQ(h.screen().RowText(1), "Say hi now");
  }
}

TEST_F(ShowFileTest, PressEnterWipesItsRowAndGivesNoLineBreak) {
  for (const char* answer : {"\r", "k"}) {
    SCOPED_TRACE(answer);
    h.port.sent.clear();
    std::string prompt;
    int plainAttr = 0;
    int wordAttr = 0;
    h.Then([&] {
       prompt = h.screen().RowText(23);
       plainAttr = h.screen().At(23, 28).attr;
       wordAttr = h.screen().At(23, 35).attr;
     }).Caller(answer);
    ASSERT_FALSE(h.Run(PressEnter));
    EXPECT_EQ(prompt, Blanks(27) + "Press <ENTER> to Continue");
    EXPECT_EQ(plainAttr, 12);
    EXPECT_EQ(wordAttr, 0x80 | 15);  // only ENTER blinks
    EXPECT_NE(h.port.sent.find(E + "[5;37;40mENTER"), std::string::npos);
    EXPECT_EQ(h.screen().RowText(23), "");
    EXPECT_EQ(door.curRow, 23);
    EXPECT_EQ(door.curCol, 56);
    EXPECT_EQ(door.noNewlineOnce, 0);
    EXPECT_EQ(h.port.sent.find("\r\n", h.port.sent.find("Continue")), std::string::npos);
  }
}

TEST_F(ShowFileTest, SysopKeysAreServedBetweenLines) {
  h.WriteFile("TWO.ASC", "first\r\nsecond\r\n");
  h.console.Press(term::kF8);  // ends the call at the next event point
  EXPECT_TRUE(Show("TWO.ASC"));
  EXPECT_EQ(h.port.sent.find("first"), std::string::npos);
  EXPECT_NE(h.port.sent.find("Thank you for using"), std::string::npos);
}
