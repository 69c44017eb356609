/*
 * Covers reading DOOR.SYS into `door` and writing it back. Most tests take the standard lines from
 * the harness, alter one, run the reader trapped and compare fields; the failure cases look at the
 * screen and the error log instead. The round trip reads, changes state, writes, and then reads
 * again into a cleared `door`, so both directions have to agree on the form of a line.
 */
#include "dropfile/door_sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"

namespace {

// Reads a DOOR.SYS made from the standard lines with one line changed.
bool ReadWith(DoorHarness& h, int line, const std::string& text) {
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[static_cast<size_t>(line - 1)] = text;
  h.WriteFile("DOOR.SYS", DoorHarness::JoinLines(lines));
  door.dropFilePath = h.Path("DOOR.SYS");
  return h.RunTrapped(ReadDoorSys);
}

}  // namespace

TEST(DoorSysReader, StandardFile) {
  DoorHarness h;
  ASSERT_FALSE(ReadWith(h, 1, "COM1:"));
  EXPECT_EQ(door.doorSysRead, 1);
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.connectSpeed, "2400");
  EXPECT_EQ(door.nodeNumber, 3);
  EXPECT_EQ(door.lockedSpeed, "19200");
  EXPECT_EQ(door.screenOn, -1);
  EXPECT_EQ(door.printerOn, 0);
  EXPECT_EQ(door.pageBellOn, -1);
  EXPECT_EQ(door.userName, "JOHN SMITH");
  EXPECT_EQ(door.securityLevel, 110);
  EXPECT_EQ(door.lastDateCalled, "12-21-94");
  EXPECT_EQ(door.minutesLeft, 60);
  EXPECT_EQ(door.graphicsOn, -1);
  EXPECT_DOUBLE_EQ(door.dailyDownloadK, 120.5);
  EXPECT_EQ(door.errorCorrected, 1);
  EXPECT_EQ(door.recordLocking, 0);
  EXPECT_EQ(door.callTime, "13:55");
  // The clock text is also held as minutes since midnight: 13 * 60 + 55 = 835.
  EXPECT_EQ(door.callTimeMinutes, 13 * 60 + 55);
  EXPECT_EQ(door.minutesThisCall, 0);
  EXPECT_EQ(door.userComment, "A good caller");
}

TEST(DoorSysReader, LineRules) {
  struct Case {
    int line;
    const char* text;
    std::function<void()> check;
  };
  // The port needs its colon: "COM1" without one is taken as a local call on port 0, though the
  // text is kept. Flags are case-sensitive, so "y" and "gr" are off. The date is cut by position:
  // characters 1-2, 4-5 and the last two, joined by dashes. "01-31-1994" gives "01-31-94", while
  // "1/31/94" gives "1/", "1/" and "94", hence "1/-1/-94". The 16-bit limits themselves are
  // accepted, and text in a number line reads as 0.
  const std::vector<Case> cases = {
      {1, "COM2:",
       [] {
         EXPECT_EQ(door.comPort, 2);
         EXPECT_EQ(door.localMode, 0);
         EXPECT_EQ(door.connectSpeed, "2400");
       }},
      {1, "COM0:", [] { EXPECT_EQ(door.connectSpeed, "LOCAL"); }},
      {1, "COM1",
       [] {
         EXPECT_EQ(door.comPort, 0);
         EXPECT_EQ(door.connectSpeed, "LOCAL");
         EXPECT_EQ(door.portText, "COM1");
       }},
      {1, "", [] { EXPECT_EQ(door.localMode, 1); }},
      {20, "gr", [] { EXPECT_EQ(door.graphicsOn, 0); }},
      {20, " GR ", [] { EXPECT_EQ(door.graphicsOn, -1); }},
      {7, "y", [] { EXPECT_EQ(door.printerOn, 0); }},
      {17, "1/31/94", [] { EXPECT_EQ(door.lastDateCalled, "1/-1/-94"); }},
      {17, "01-31-1994", [] { EXPECT_EQ(door.lastDateCalled, "01-31-94"); }},
      {19, "45", [] { EXPECT_EQ(door.minutesLeft, 45); }},
      {19, "letters", [] { EXPECT_EQ(door.minutesLeft, 0); }},
      {19, "  ", [] { EXPECT_EQ(door.minutesLeft, 0); }},
      {15, "32767", [] { EXPECT_EQ(door.securityLevel, 32767); }},
      {15, "-32768", [] { EXPECT_EQ(door.securityLevel, -32768); }},
      {15, "12.5", [] { EXPECT_EQ(door.securityLevel, 12); }},
      {44, "14:35", [] { EXPECT_EQ(door.callTimeMinutes, 875); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
    // A new harness for each row; the checks then read the global `door`, so they have to run
    // before the next row.
    DoorHarness h;
    ASSERT_FALSE(ReadWith(h, c.line, c.text));
    c.check();
  }
}

TEST(DoorSysReader, FailureEnds) {
  struct Case {
    const char* name;
    std::string content;  // empty name below: no file
    const char* logged;   // nullptr: nothing logged
    const char* shown;
  };
  // The two number rows leave `content` empty because their files are made in the loop. The
  // eleven-byte file is refused with a message on screen and no log entry, unlike the short file,
  // which runs out of lines and is logged as error 62.
  const Case cases[] = {
      {"missing", "", "ERROR #  53 ", "File not found"},
      {"eleven bytes", "COM1:\r\n2400", nullptr, "Error reading "},
      {"twelve bytes, too few lines", "COM1:\r\n2400\r\n", "ERROR #  62 ", "Input Past End"},
      {"a number beyond 16 bits", "", "ERROR #  6 ", "Overflow"},
      {"a number too large even for a double", "", "ERROR #  6 ", "Overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    // The setup is picked by the row's name, so renaming a row means changing the comparison here
    // as well.
    if (std::string(c.name) == "a number beyond 16 bits") {
      EXPECT_TRUE(ReadWith(h, 16, "99999"));
    } else if (std::string(c.name) == "a number too large even for a double") {
      // 1E400 is past the largest double, about 1.8E308, and must still end as an ordinary
      // Overflow.
      EXPECT_TRUE(ReadWith(h, 19, "1E400"));
    } else {
      if (!c.content.empty()) h.WriteFile("DOOR.SYS", c.content);
      door.dropFilePath = h.Path("DOOR.SYS");
      EXPECT_TRUE(h.RunTrapped(ReadDoorSys));
    }
    EXPECT_NE(h.ScreenDump().find(c.shown), std::string::npos) << h.ScreenDump();
    EXPECT_EQ(h.Exists("JAMBIK.ERR"), c.logged != nullptr);
    if (c.logged) {
      EXPECT_NE(h.ReadFile("JAMBIK.ERR").find(c.logged), std::string::npos);
    }
  }
}

TEST(DoorSysReader, BoardsThatWriteLoneLineFeedsAndExtraLines) {
  DoorHarness h;
  std::string text;
  // The blanks in front of each line must be stripped along with the lone line feeds, or the name
  // below would not match.
  for (const std::string& line : DoorHarness::DoorSysLines()) text += "  " + line + "\n";
  text += "line 53\nline 54";
  h.WriteFile("door.sys", text);
  door.dropFilePath = "DOOR.SYS";
  ASSERT_FALSE(h.RunTrapped(ReadDoorSys));
  EXPECT_EQ(door.userName, "JOHN SMITH");
  EXPECT_EQ(door.messagesLeft, 0);
}

TEST(DoorSysWriter, RoundTripChangesOnlyWhatItShould) {
  DoorHarness h;
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[30] = "1024.0";  // a real written back in its free form
  // Blanks around a value are dropped on reading, so this comes back as "8".
  lines[2] = " 8 ";
  h.WriteFile("door.sys", DoorHarness::JoinLines(lines));
  door.dropFilePath = "DOOR.SYS";
  ASSERT_FALSE(h.RunTrapped(ReadDoorSys));
  door.timeLeftNow = 42;
  door.printerOn = -1;
  ASSERT_FALSE(h.Run(WriteDoorSys));
  EXPECT_FALSE(h.Exists("DOOR.SYS")) << "the board's own file name is kept";
  std::vector<std::string> expected = DoorHarness::DoorSysLines();
  expected[2] = "8";
  expected[6] = "Y";
  // The date goes back in the dashed form the reader built.
  expected[16] = "12-21-94";
  expected[18] = "42";
  expected[30] = "1024";
  EXPECT_EQ(h.ReadFile("door.sys"), DoorHarness::JoinLines(expected));

  // A copy is needed because the next step wipes the global state it is compared with.
  const DoorState written = door;
  door = DoorState{};
  door.dropFilePath = "DOOR.SYS";
  ASSERT_FALSE(h.RunTrapped(ReadDoorSys));
  EXPECT_EQ(door.printerOn, written.printerOn);
  EXPECT_EQ(door.minutesLeft, 42);
  EXPECT_EQ(door.lastDateCalled, written.lastDateCalled);
  EXPECT_DOUBLE_EQ(door.totalKDownloaded, written.totalKDownloaded);
}
