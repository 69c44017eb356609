// The sysop's status and help rows, cell by cell.
#include "status/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/input.h"
#include "runtime/console.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/sysop_support.h"

namespace {

// The standard caller: node 3, 2400 with error correction, JOHN SMITH, on at
// 13:55, level 110, 42 calls, 5 up and 9 down, 60 minutes; the door starts
// at 14:00.
class StatusTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves a function by a plain return. A test that needs other
  // DOOR.SYS values passes its own lines; line n of the file is lines[n - 1].
  void Start(std::vector<std::string> lines = DoorHarness::DoorSysLines()) {
    ASSERT_TRUE(StartDoor(h, lines));
  }
  std::string Row(int row) const { return h.screen().RowText(row); }
  DoorHarness h;
};

// Columns 3 to 80 of row 24 in the plain status colour. The first two cells, the node number, have
// their own colour, so a whole row is "RR" plus these 78.
const std::string kGrey78(78, 'g');

}  // namespace

// Both rows are compared as whole strings, so a field that moves by one column fails here even
// when its own text is right. The later tests check single fields by column.
TEST_F(StatusTest, StandardCallerRows) {
  Start();
  EXPECT_EQ(Row(24),
            "3 (2400E) JOHN SMITH           Zelk Vondo v1.0                          5 13:55");
  EXPECT_EQ(Row(25),
            "A (12-21-94)  Sec(0)=110  Times On=42  Up:Dn=5:9           HOME=Help   60 14:00");
  EXPECT_EQ(ColourRow(h.screen(), 24), "RR" + kGrey78);
  EXPECT_EQ(ColourRow(h.screen(), 25), std::string(80, 'g'));
}

// A fresh door for every row.
TEST(Status, TopRowVariants) {
  // One DOOR.SYS line is replaced per case and the whole of row 24 is expected back.
  struct Case {
    const char* name;
    int line;  // DOOR.SYS line changed (1-based), 0 for none
    std::string value;
    std::string row;
  };
  // The node and speed part "3 (2400E) " fills columns 1 to 10, so the name starts at 11. With 21
  // letters it ends at 31 and the title follows at 32; with 22 it ends at 32, and after two blanks
  // the title starts at 35.
  const std::string name21(21, 'N');
  const std::string name22(22, 'N');
  const Case cases[] = {
      {"local call: no E however corrected", 1,
       "COM0:", "3 (LOCAL) JOHN SMITH           Zelk Vondo v1.0                          5 13:55"},
      {"no error correction", 38, "N",
       "3 (2400) JOHN SMITH            Zelk Vondo v1.0                          5 13:55"},
      {"two-digit node takes no blank", 4, "12",
       "12(2400E) JOHN SMITH           Zelk Vondo v1.0                          5 13:55"},
      // After the name the cursor stands exactly at the title column 32.
      {"name up to the title column", 10, name21,
       "3 (2400E) " + name21 + "Zelk Vondo v1.0                          5 13:55"},
      // One further: the title keeps two blank columns after the name.
      {"name past the title column", 10, name22,
       "3 (2400E) " + name22 + "  Zelk Vondo v1.0                       5 13:55"},
      // A name into the fixed columns: they are written over it, and it ends
      // at column 80 instead of wrapping into row 25.
      {"name into the fixed columns", 10, std::string(100, 'L'),
       "3 (2400E) " + std::string(60, 'L') + "  5L13:55L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness fresh;
    std::vector<std::string> lines = DoorHarness::DoorSysLines();
    if (c.line > 0) lines[static_cast<size_t>(c.line - 1)] = c.value;
    // A failed start returns from the whole test, so the cases after it do not run.
    ASSERT_TRUE(StartDoor(fresh, lines));
    EXPECT_EQ(fresh.screen().RowText(24), c.row);
    // Column 80 must carry the status colour, black on grey, in each case, also where no text
    // reaches it.
    EXPECT_EQ(fresh.screen().At(24, 80).attr, 0x70);
    EXPECT_EQ(fresh.screen().RowText(25),
              "A (12-21-94)  Sec(0)=110  Times On=42  Up:Dn=5:9           HOME=Help   60 14:00");
    EXPECT_EQ(fresh.screen().RowText(23), "") << "nothing spilled into the caller's rows";
  }
}

// A fresh door for every row.
TEST(Status, BottomRowNumberForms) {
  // Times on and minutes left come from DOOR.SYS; ansiOn is set in the door state after the start.
  struct Case {
    const char* name;
    int timesOn;
    int minutesLeft;
    int16_t ansiOn;
    std::string timesText;  // from column 27
    std::string clock;      // columns 71-79: time left, blank, HH:MM
  };
  const Case cases[] = {
      {"one digit between blanks", 7, 60, 0, "Times On= 7   Up:Dn=5:9", " 60 14:00"},
      {"two digits", 42, 60, -1, "Times On=42  Up:Dn=5:9 ", " 60 14:00"},
      {"three digits", 100, 5, 0, "Times On=100  Up:Dn=5:9", "  5 14:00"},
      {"thousands", 1234, 0, 0, "Times On=1,234  Up:Dn=5:9", "  0 14:00"},
      {"thousands with zeros", 5007, 999, 0, "Times On=5,007  Up:Dn=5:9", "999 14:00"},
      // Too wide for three columns: in full after "%", the clock written over its end.
      {"ten thousands", 12345, 1500, 0, "Times On=12,345  Up:Dn=5:9", "%15014:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness fresh;
    std::vector<std::string> lines = DoorHarness::DoorSysLines();
    lines[15] = std::to_string(c.timesOn);
    lines[18] = std::to_string(c.minutesLeft);
    ASSERT_TRUE(StartDoor(fresh, lines));
    // The start has already drawn the rows, so the changed flag shows only after another
    // ShowStatus. The value -1 gives "G" in column 1, and 0 gives "A".
    door.ansiOn = c.ansiOn;
    ShowStatus();
    const Screen& s = fresh.screen();
    EXPECT_EQ(CellText(s, 25, 1, 1), c.ansiOn == -1 ? "G" : "A");
    EXPECT_EQ(CellText(s, 25, 27, static_cast<int>(c.timesText.size())), c.timesText);
    EXPECT_EQ(CellText(s, 25, 60, 9), "HOME=Help");
    // Minutes left take columns 71 to 73 and the clock 75 to 79. The 1500 of the last case prints
    // as "%1500" in 71 to 75, so the clock's first digit replaces the final 0 and "%15014:00"
    // remains.
    EXPECT_EQ(CellText(s, 25, 71, 9), c.clock);
    EXPECT_EQ(ColourRow(s, 25), std::string(80, 'g'));
  }
}

// The flag stands in column 74, the blank between the minutes and the time. In the colour row that
// is 2 + 71 = 73 cells, then the one blinking cell, then six more.
TEST_F(StatusTest, PcboardCallShowsTheBlinkingSysopFlagAndItsHelpText) {
  Start();
  door.doorSysRead = 0;
  door.pcboardRead = 1;
  door.sysopFlag = "X";
  ShowStatus();
  EXPECT_EQ(CellText(h.screen(), 24, 71, 9), "  5X13:55");
  EXPECT_EQ(ColourRow(h.screen(), 24), "RR" + std::string(71, 'g') + "b" + std::string(6, 'g'));

  // The help row covers column 74 as well, so the blinking cell must be back in the plain colour
  // afterwards.
  ToggleHelp();
  EXPECT_EQ(Row(24),
            "3 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+"
            "   \x1b = Level-");
  EXPECT_EQ(ColourRow(h.screen(), 24), "RR" + kGrey78);
}

// The bytes 0x18 to 0x1b are the CP437 arrows up, down, right and left, compared here as raw
// bytes.
TEST_F(StatusTest, HelpRowsWithTheToggleLetters) {
  Start();  // printer N, page bell Y, alarm N
  ToggleHelp();
  EXPECT_EQ(door.helpShown, 1);
  EXPECT_EQ(Row(24),
            "3  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b"
            " = Subtract Level");
  EXPECT_EQ(Row(25),
            "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat");
  EXPECT_EQ(ColourRow(h.screen(), 24), "RR" + kGrey78);
  EXPECT_EQ(ColourRow(h.screen(), 25), std::string(80, 'g'));

  door.printerOn = -1;
  door.pageBellOn = 0;
  door.alarmOn = -1;
  // With the flag back at 0 the next toggle draws the help rows again, now with the changed
  // letters. Without this line it would return to the status rows.
  door.helpShown = 0;
  ToggleHelp();
  // The three letters sit in brackets at columns 11, 23 and 46, for printer, page bell and alarm.
  EXPECT_EQ(CellText(h.screen(), 25, 11, 3), "[Y]");
  EXPECT_EQ(CellText(h.screen(), 25, 23, 3), "[N]");
  EXPECT_EQ(CellText(h.screen(), 25, 46, 3), "[Y]");

  ToggleHelp();
  EXPECT_EQ(door.helpShown, 0);
  EXPECT_EQ(CellText(h.screen(), 25, 60, 9), "HOME=Help");
}

TEST_F(StatusTest, DrawingLeavesTheCallersCursorWindowAndColours) {
  Start();
  // The two toggles cover both directions: the first draws the help rows, the second brings the
  // status rows back.
  for (void (*draw)() : {ShowStatus, ToggleHelp, ToggleHelp}) {
    door.curRow = 7;
    door.curCol = 9;
    // The screen cursor is put away from door.curRow and door.curCol on purpose. Each draw must
    // end at 7,9, the door's own position, and not at the 2,2 it found on the screen.
    LocalLocate(2, 2);
    LocalColor(12, 1);
    draw();
    EXPECT_EQ(door.curRow, 7);
    EXPECT_EQ(door.curCol, 9);
    EXPECT_EQ(h.screen().Row(), 7);
    EXPECT_EQ(h.screen().Col(), 9);
    EXPECT_EQ(h.screen().WindowTop(), 1);
    // The window has to end at row 23 again, or the caller's text would scroll through the two
    // status rows.
    EXPECT_EQ(h.screen().WindowBottom(), 23);
    EXPECT_EQ(h.screen().Attr(), 0x07);
  }
}

TEST_F(StatusTest, AShorterValueLeavesNoOldDigit) {
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[14] = "10";
  Start(lines);
  // Twelve cells from column 15 reach to column 26, just before "Times On". Going from 10 to 9
  // must therefore blank column 23, where the 0 stood.
  EXPECT_EQ(CellText(h.screen(), 25, 15, 12), "Sec(0)=10   ");
  door.securityLevel = 9;
  ShowStatus();
  EXPECT_EQ(CellText(h.screen(), 25, 15, 12), "Sec(0)=9    ");
}

TEST_F(StatusTest, DisplayOffDrawsNothingButTheTimeIsKept) {
  Start();
  door.screenOn = 0;
  // Copied after the display is switched off and before the clock moves, so a cell drawn by either
  // call below breaks the comparison.
  const Screen before = h.screen();
  h.clock.Advance(5 * 60);
  ShowStatus();
  ToggleHelp();
  // Five of the 60 minutes have passed; the count must go on although nothing is drawn.
  EXPECT_EQ(door.timeLeftNow, 55);
  EXPECT_EQ(door.helpShown, 1) << "the flag still changes";
  EXPECT_TRUE(h.screen() == before);
  EXPECT_EQ(h.screen().WindowBottom(), 23);
}

TEST_F(StatusTest, HomeShowsTheHelpRowsUntilHomeAgainOrTheNextTick) {
  Start();
  std::vector<std::string> seen;
  // The first 12 characters of row 25 are enough to tell the help row from the status row.
  auto snap = [&] { seen.push_back(h.screen().RowText(25).substr(0, 12)); };
  h.Sysop(term::kHome).Then(snap).Sysop(term::kHome).Then(snap);
  // The third Home is not followed by a fourth: here the passing of time alone has to bring the
  // status rows back, which gives the last entry in the list.
  h.Sysop(term::kHome).Then(snap).Advance(31).Then(snap).Caller("x");
  ASSERT_FALSE(h.Run([] { GetInput(1, 0); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"  F3=Print[N", "A (12-21-94)", "  F3=Print[N",
                                            "A (12-21-94)"}));
}
