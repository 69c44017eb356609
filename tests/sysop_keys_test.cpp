// The sysop's trapped keys: F3-F10 and Alt+N / Alt+X, pressed on the sysop's
// terminal while the door waits for an answer, and the arrow keys' redraw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/input.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/sysop_support.h"

namespace {

// The blank in front of 13:55 is column 74, the cell where the Alt-key tests read the request
// letter; with no request set the row reads as it does here.
const std::string kStandardRow24 =
    "3 (2400E) JOHN SMITH           Zelk Vondo v1.0                          5 13:55";

// The call now comes from a PCBOARD.SYS.
void AsPcboardCall() {
  // The door is started from DOOR.SYS lines first and only these two flags are switched
  // afterwards, so the rest of the state stays as that start left it.
  door.doorSysRead = 0;
  door.pcboardRead = 1;
}

// One door per test. Keys, pauses and checks queued on `h` form a script that plays only once
// Wait() enters GetInput, so a test calls Start, queues its script, then waits.
class SysopKeysTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> lines = DoorHarness::DoorSysLines()) {
    // A failed ASSERT here leaves only Start; the test body would still go on.
    ASSERT_TRUE(StartDoor(h, lines));
    // Drops what the start-up sent, so searches in Sent() see only the output of the keys under
    // test.
    h.port.sent.clear();
  }
  // The door waits for an answer while the script runs; true when it ended.
  bool Wait() {
    // GetInput comes back when an answer is complete, which is why the scripts end with "\r"; a
    // script without it has to end the call instead.
    return h.Run([] { GetInput(0, 0); });
  }
  std::string Sent() const { return h.port.sent; }
  DoorHarness h;
};

}  // namespace

// A fresh door for every row.
TEST(SysopKeys, TogglesShowTheHelpRowsWithTheNewLetter) {
  struct Case {
    std::string_view key;
    // A pointer to member lets one loop read a different flag of the global `door` in each row.
    int16_t DoorState::*flag;
    int column;
    int16_t before;  // from the DOOR.SYS
  };
  const Case cases[] = {
      {term::kF3, &DoorState::printerOn, 12, 0},
      {term::kF4, &DoorState::pageBellOn, 24, -1},
      {term::kF7, &DoorState::alarmOn, 47, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.key)));
    DoorHarness fresh;
    ASSERT_TRUE(StartDoor(fresh));
    std::vector<std::string> seen;
    auto snap = [&] {
      // Packs three facts into one string: the letter on row 25, the flag and helpShown. "Y-11" is
      // Y, -1, 1 and "N01" is N, 0, 1.
      seen.push_back(CellText(fresh.screen(), 25, c.column, 1) + std::to_string(door.*c.flag) +
                     std::to_string(door.helpShown));
    };
    fresh.Sysop(c.key).Then(snap).Sysop(c.key).Then(snap).Sysop("\r");
    ASSERT_FALSE(fresh.Run([] { GetInput(0, 0); }));
    // Both presses leave the help rows up: the second does not toggle them away.
    const std::string on = "Y-11";
    const std::string off = "N01";
    // A flag that starts at 0 goes on and then off; pageBellOn starts at -1, so its two snapshots
    // come in the opposite order.
    EXPECT_EQ(seen, c.before == 0 ? (std::vector<std::string>{on, off})
                                  : (std::vector<std::string>{off, on}));
    EXPECT_EQ(fresh.screen().RowText(25).substr(0, 8), "  F3=Pri");
  }
}

// A fresh door for every row.
TEST(SysopKeys, KeysAsCommonTerminalsSendThem) {
  struct Case {
    const char* terminal;
    std::string bytes;
    int16_t printerOn;
    std::string sysopFlag;
  };
  // The meta bytes are the letter with its top bit set: x is 0x78, so 0xf8, and n is 0x6e, so
  // 0xee.
  const Case cases[] = {
      {"xterm F3", "\x1bOR", -1, ""},           {"vt220 and rxvt F3", "\x1b[13~", -1, ""},
      {"Linux console F3", "\x1b[[C", -1, ""},  {"xterm Shift+F3", "\x1b[1;2R", -1, ""},
      {"Alt+x as ESC x", "\x1bx", 0, "X"},      {"Alt+X with Caps Lock", "\x1bX", 0, "X"},
      {"Alt+x as a meta byte", "\xf8", 0, "X"}, {"Alt+n as ESC n", "\x1bn", 0, "N"},
      {"Alt+n as a meta byte", "\xee", 0, "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    DoorHarness fresh;
    ASSERT_TRUE(StartDoor(fresh));
    AsPcboardCall();
    fresh.Sysop(c.bytes).Sysop("\r");
    ASSERT_FALSE(fresh.Run([] { GetInput(0, 0); }));
    // Both fields are checked for each row, so a sequence taken for the wrong key fails even if
    // its own flag came out right.
    EXPECT_EQ(door.printerOn, c.printerOn);
    EXPECT_EQ(door.sysopFlag, c.sysopFlag);
    EXPECT_EQ(door.inputText, "") << "a trapped key is no answer";
  }
}

TEST_F(SysopKeysTest, AltKeysSetTheBoardsRequestOnAPcboardCall) {
  Start();
  AsPcboardCall();
  std::vector<std::string> seen;
  auto snap = [&] { seen.push_back(door.sysopFlag + "|" + CellText(h.screen(), 24, 74, 1)); };
  // The same key again takes the request back and leaves a blank; the other key replaces it
  // directly, as X followed by N gives "N|N".
  h.Sysop(term::kAltX).Then(snap).Sysop(term::kAltX).Then(snap).Sysop(term::kAltX).Then(snap);
  h.Sysop(term::kAltN).Then(snap).Sysop(term::kAltN).Then(snap).Sysop("\r");
  ASSERT_FALSE(Wait());
  EXPECT_EQ(seen, (std::vector<std::string>{"X|X", " | ", "X|X", "N|N", " | "}));
  // The last Alt+N has taken the letter away again, so this is the colour of the blank cell.
  EXPECT_EQ(h.screen().At(24, 74).attr, 0xF0) << "blinking black on grey";

  // Set directly and not with F9, which would blank the screen and leave nothing to compare.
  door.screenOn = 0;
  const Screen before = h.screen();
  h.Sysop(term::kAltN).Sysop("\r");
  ASSERT_FALSE(Wait());
  EXPECT_EQ(door.sysopFlag, "N");
  EXPECT_TRUE(h.screen() == before) << "nothing drawn with the display off";
}

TEST_F(SysopKeysTest, AltKeysDoNothingOnOtherCalls) {
  Start();
  h.Sysop(term::kHome).Sysop(term::kAltX).Sysop(term::kAltN).Sysop("\r");
  ASSERT_FALSE(Wait());
  EXPECT_EQ(door.sysopFlag, "");
  EXPECT_EQ(door.helpShown, 1) << "no status redraw took the help rows away";
  EXPECT_EQ(h.screen().RowText(25).substr(0, 8), "  F3=Pri");
}

TEST_F(SysopKeysTest, ArrowKeysRedrawTheRowsAtOnce) {
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[14] = "0";  // level
  lines[18] = "4";  // minutes left
  Start(lines);
  EXPECT_EQ(door.warnState, 4);
  std::vector<std::string> seen;
  auto snap = [&] {
    seen.push_back(CellText(h.screen(), 25, 15, 10) + "|" + CellText(h.screen(), 25, 71, 3));
  };
  // Three Ups give 4 + 3 * 5 = 19 minutes; one Left takes the level from 0 to -1, two Rights bring
  // it to 1, and Down leaves 19 - 5 = 14.
  h.Sysop(term::kUp).Sysop(term::kUp).Sysop(term::kUp).Then(snap);
  h.Sysop(term::kLeft).Then(snap).Sysop(term::kRight).Sysop(term::kRight).Then(snap);
  h.Sysop(term::kDown).Then(snap).Sysop("\r");
  ASSERT_FALSE(Wait());
  EXPECT_EQ(seen, (std::vector<std::string>{"Sec(0)=0  | 19", "Sec(0)=-1 | 19", "Sec(0)=1  | 19",
                                            "Sec(0)=1  | 14"}));
  EXPECT_EQ(door.warnState, 0) << "the countdown starts over";
}

TEST_F(SysopKeysTest, DisplayOffAndOnAgain) {
  Start();
  std::vector<std::string> checks;
  h.Sysop(term::kF9).Then([&] {
    EXPECT_EQ(door.screenOn, 0);
    EXPECT_FALSE(h.screen().CursorVisible());
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.screen().RowText(row), "") << row;
    EXPECT_EQ(ColourRow(h.screen(), 25), std::string(80, '.'));
  });
  // The caller types and the sysop presses F10: nothing local, no chat.
  h.Caller("ab").Sysop(term::kF10).Advance(31).Then([&] {
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.screen().RowText(row), "") << row;
    EXPECT_EQ(door.chatActive, 0);
  });
  // On again: empty caller rows and fresh status rows; the typing done
  // while the display was off is not drawn again, what follows is.
  h.Sysop(term::kF9).Then([&] {
    EXPECT_EQ(door.screenOn, -1);
    EXPECT_TRUE(h.screen().CursorVisible());
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(h.screen().RowText(row), "") << row;
    EXPECT_EQ(h.screen().RowText(24), kStandardRow24);
    EXPECT_EQ(ColourRow(h.screen(), 24), "RR" + std::string(78, 'g'));
    // Scrolling has to stop at row 23 again, or the caller's text would push the status rows away.
    EXPECT_EQ(h.screen().WindowBottom(), 23);
    EXPECT_EQ(h.console.redraws, 1) << "every sysop's terminal is drawn anew";
  });
  h.Caller("c").Then([&] {
    // "ab" was not drawn but still moved the cursor, so "c" lands in column 3; the answer below is
    // nevertheless "abc".
    EXPECT_EQ(h.screen().RowText(1), "  c");
    EXPECT_EQ(h.screen().At(1, 3).attr, 10);
  });
  // With the display back, F10 opens a chat again.
  h.Sysop(term::kF10).Sysop(term::kEsc).Caller("\r");
  ASSERT_FALSE(Wait());
  EXPECT_EQ(door.inputText, "abc");
  // Equal first and last positions mean one match at most, and also hold when there is none, so
  // the next check is needed too. Together they prove that only the second F10 opened a chat.
  EXPECT_EQ(Sent().find("Sysop CHAT active at "), Sent().rfind("Sysop CHAT active at "));
  EXPECT_NE(Sent().find("Sysop CHAT active at "), std::string::npos);
}

// F9 twice so fast that both presses come in one read of the terminal:
// two toggles, the display back on, never one press lost to the other.
TEST_F(SysopKeysTest, F9TwiceInOneBurstTurnsTheDisplayOffAndOnAgain) {
  Start();
  // Joined into one string, the keys arrive together; separate Sysop calls would be separate steps
  // of the script.
  h.Sysop(std::string(term::kF9) + std::string(term::kF9) + "x").Then([&] {
    EXPECT_EQ(door.screenOn, -1);
    EXPECT_EQ(h.screen().RowText(24), kStandardRow24);
    // Only turning the display on counts as a redraw, so two toggles give one.
    EXPECT_EQ(h.console.redraws, 1);
  });
  h.Sysop("\r");
  ASSERT_FALSE(Wait());
  EXPECT_EQ(door.inputText, "x") << "the key typed after them comes after them";
}

TEST_F(SysopKeysTest, ShellTellsTheCallerAndComesBack) {
  Start();
  // Runs while the shell has control, so it proves that the caller was told and the local screen
  // cleared before the shell started, with the line still open.
  h.shell.during = [&] {
    EXPECT_NE(Sent().find("Sysop has exited to DOS ..."), std::string::npos);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.screen().RowText(row), "") << row;
    EXPECT_TRUE(h.port.isOpen);
    // Makes the form feed checked below the first byte sent after the shell returns.
    h.port.sent.clear();
    h.clock.Advance(200);  // longer than the idle limit
  };
  h.Sysop(term::kF5).Caller("x");
  // With a length of 1 the single "x" completes the answer, so no Enter follows it.
  ASSERT_FALSE(h.Run([] { GetInput(1, 0); })) << "the shell's time is no idle time";
  EXPECT_EQ(h.shell.runs, 1);
  EXPECT_EQ(door.inputText, "x");
  EXPECT_EQ(h.port.closes, 0);
  EXPECT_EQ(Sent().substr(0, 1), "\f");
  EXPECT_NE(Sent().find("I'm back. Thanks for waiting!\r\n\r\nPress ENTER to continue\r\n"),
            std::string::npos);
  EXPECT_EQ(h.screen().RowText(3), std::string(24, ' ') + "I'm back. Thanks for waiting!");
  EXPECT_EQ(h.screen().RowText(5), std::string(27, ' ') + "Press ENTER to continue");
  // 24 blanks put the first letter in column 25, the cell whose colour is read here.
  EXPECT_EQ(h.screen().At(3, 25).attr, 11);
  EXPECT_EQ(CellText(h.screen(), 24, 1, 9), "3 (2400E)");
  // The clock on the status row has moved on by the shell's 200 seconds, although they did not
  // count as idle.
  EXPECT_EQ(CellText(h.screen(), 25, 75, 5), "14:03");
}

TEST_F(SysopKeysTest, F8EndsTheCallWithTheFarewellAndTheDropFile) {
  Start();
  // Up comes first so that the drop file has a changed number to show: 60 + 5 = 65.
  h.Sysop(term::kUp).Sysop(term::kF8);
  EXPECT_TRUE(Wait());
  EXPECT_NE(Sent().find("Thank you for using ^Zelk Vondo^"), std::string::npos);
  EXPECT_NE(Sent().find("Please wait while |Test Board| reloads."), std::string::npos);
  EXPECT_EQ(h.port.closes, 1);
  const std::string back = h.ReadFile("DOOR.SYS");
  size_t at = 0;
  for (int line = 1; line < 19; ++line) at = back.find("\r\n", at) + 2;
  EXPECT_EQ(back.substr(at, 4), "65\r\n") << "line 19: the five minutes given";
}
