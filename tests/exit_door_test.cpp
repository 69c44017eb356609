/*
 * Checks how a call ends: the farewell, the drop file written back and the port closed by
 * ExitDoor, then the screen text and log line of an error report. The ExitDoor tests go through
 * DoorInit first, since ExitDoor works from the door state and port that start-up leaves. Run
 * gives true when the step ended the program and false when it simply returned, so DoorInit is
 * expected to give false except where it is meant to fail.
 */
#include "frame/exit_door.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "frame/error_report.h"
#include "platform/errors.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"

namespace {

class ExitTest : public ::testing::Test {
 protected:
  void Start(bool remote, std::string_view board = "Test Board") {
    h.PrepareCaller(remote);
    h.WriteConfig(h.Path("DOOR.SYS"), board);
    door.doorTitle = "Zelk Vondo";
    ASSERT_FALSE(h.Run(DoorInit));
    // Drops what start-up sent, so later searches see just the output of ExitDoor.
    h.port.sent.clear();
  }
  DoorHarness h;
};

}  // namespace

TEST_F(ExitTest, FarewellIsCentredOnTheMeasuredText) {
  Start(true);
  h.screen();
  EXPECT_TRUE(h.Run([] { ExitDoor("y"); }));
  // The carets are sent but not measured: the visible text has 30 characters, and (80 - 30) / 2
  // gives 25 blanks.
  const std::string greeting = std::string(25, ' ') + "Thank you for using ^Zelk Vondo^";
  EXPECT_NE(h.port.sent.find(greeting), std::string::npos);
  // "PLEASE WAIT WHILE Test Board RELOADS." has 37 characters: 21.5 rounds to 22.
  EXPECT_NE(h.port.sent.find(std::string(22, ' ') + "Please wait while |Test Board| reloads."),
            std::string::npos);
  EXPECT_EQ(h.port.closes, 1);
}

TEST_F(ExitTest, LongBoardNameIsMeasuredAt78) {
  // With 60 letters the line measures 18 + 60 + 9 = 87 characters, wider than the screen. Held at
  // 78, it leaves (80 - 78) / 2 = 1 blank in front instead of a negative count.
  Start(false, std::string(60, 'B'));
  EXPECT_TRUE(h.Run([] { ExitDoor("Y"); }));
  EXPECT_NE(h.ScreenDump().find(" Please wait while "), std::string::npos);
}

// A fresh door for every row.
TEST(Exit, WithoutFarewellTheDropFileStillGoesBack) {
  for (const char* flag : {"N", ""}) {
    SCOPED_TRACE(flag);
    DoorHarness h2;
    h2.PrepareCaller(true);
    ASSERT_FALSE(h2.Run(DoorInit));
    // Emptied after start-up, so the COM1: line found below must have been written by ExitDoor.
    h2.WriteFile("DOOR.SYS", "");
    EXPECT_TRUE(h2.Run([&] { ExitDoor(flag); }));
    EXPECT_EQ(h2.port.sent.find("Thank you"), std::string::npos);
    EXPECT_EQ(h2.ReadFile("DOOR.SYS").substr(0, 7), "COM1:\r\n");
    EXPECT_EQ(h2.port.closes, 1);
  }
}

TEST_F(ExitTest, LocalCallLeavesThePortAlone) {
  Start(false);
  EXPECT_TRUE(h.Run([] { ExitDoor("Y"); }));
  EXPECT_EQ(h.port.opens, 0);
  EXPECT_EQ(h.port.closes, 0);
}

TEST_F(ExitTest, NoFormatMarkedWritesNothing) {
  Start(false);
  // With this at 0 ExitDoor has no drop file format to write back: it reports the failure on the
  // screen and leaves the file as it is.
  door.doorSysRead = 0;
  h.WriteFile("DOOR.SYS", "board's own");
  EXPECT_TRUE(h.Run([] { ExitDoor("N"); }));
  EXPECT_EQ(h.ReadFile("DOOR.SYS"), "board's own");
  EXPECT_NE(h.ScreenDump().find("Error writing /TMP/ZELKVON-TEST-"), std::string::npos);
}

TEST(ErrorReport, LogLineAndMessage) {
  DoorHarness h;
  h.clock.Set(1994, 12, 21, 17, 1, 0);  // the report pauses 2 seconds before it logs
  EXPECT_TRUE(h.Run([] { ErrorReport(53, 0); }));
  EXPECT_EQ(h.ReadFile("JAMBIK.ERR"),
            "Jambik: ERROR #  53  in Line 0  ON 12-21-1994 AT 17:01:02\r\n");
  EXPECT_NE(h.ScreenDump().find("File not found"), std::string::npos);

  // 27 has no message text of its own, yet the log line still carries the number.
  EXPECT_TRUE(h.Run([] { ErrorReport(27, 0); }));
  EXPECT_NE(h.ScreenDump().find("Undefined error"), std::string::npos);
  EXPECT_NE(h.ReadFile("JAMBIK.ERR").find("ERROR #  27 "), std::string::npos);
}

TEST(ErrorReport, ARunTimeErrorGoesToTheLogAndNotToTheDropFile) {
  DoorHarness h;
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[14] = "40000";  // security level beyond 16 bits
  h.PrepareDoorSys(lines);
  const std::string before = h.ReadFile("DOOR.SYS");
  EXPECT_TRUE(h.Run(DoorInit));
  EXPECT_NE(h.ReadFile("JAMBIK.ERR").find("Jambik: ERROR #  6  in Line 0  ON "), std::string::npos);
  EXPECT_NE(h.ScreenDump().find("Overflow"), std::string::npos);
  EXPECT_EQ(h.ReadFile("DOOR.SYS"), before);
}

TEST(ErrorReport, ALogThatCannotBeWrittenEndsWithoutLooping) {
  DoorHarness h;
  mkdir(h.Path("JAMBIK.ERR").c_str(), 0755);  // a directory where the log should be
  // OnError itself fails when it appends to the log. That second error must end the program and
  // not enter the report again, so both messages are expected on the screen.
  ErrorTrap(OnError);
  EXPECT_TRUE(h.Run([] { RaiseError(53); }));
  const std::string screen = h.ScreenDump();
  EXPECT_NE(screen.find("File not found"), std::string::npos);
  EXPECT_NE(screen.find("Path/File access error"), std::string::npos) << screen;
}
