/*
 * Exercises the start-up from the command line through the configuration file to the drop file,
 * the port and the ANSI test. A test writes its files, sets the command line, runs DoorInit
 * through the harness and inspects `door`, the port, the screen and the error log. DetectAnsi
 * comes after DoorInit, which has by then decided whether the call is local.
 */
#include "startup/door_init.h"

#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"

TEST(DoorInit, ConfigurationLinesAreTrimmedAndThePathUpperCased) {
  DoorHarness h;
  h.WriteFile("door.sys", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  // Four lines are used: path, board, sysop's first name and last name. The fifth is there to be
  // ignored.
  h.WriteFile("zelkvon.cfg",
              "   " + h.Path("door.sys") + "  \r\n  My Board \r\n Sam\r\nSysop  \r\nextra\r\n");
  SetCommandLine("  " + h.Path("zelkvon.cfg") + " ");
  ASSERT_FALSE(h.Run(DoorInit));
  EXPECT_EQ(door.dropFilePath, UCase(h.Path("door.sys")));
  EXPECT_EQ(door.bbsName, "My Board");
  EXPECT_EQ(door.sysopFirstName, "Sam");
  EXPECT_EQ(door.sysopLastName, "Sysop");
  EXPECT_EQ(door.doorSysRead, 1);
  EXPECT_EQ(door.localMode, 0);
  EXPECT_EQ(h.port.openedPort, 1);
  EXPECT_EQ(h.port.sent, "\f");  // ansiOn is still off: a form feed clears the caller's screen
}

TEST(DoorInit, ReaderChosenByTheEndOfThePath) {
  struct Case {
    const char* file;
    bool doorSys;
  };
  // The three files hold the same DOOR.SYS lines, so the name alone decides. MYDOOR.SYS passes
  // because it ends in DOOR.SYS; DORINFO10.DEF fails because it has two characters where one is
  // allowed.
  for (const Case& c :
       {Case{"MYDOOR.SYS", true}, Case{"DORINFO10.DEF", false}, Case{"DOOR.TXT", false}}) {
    SCOPED_TRACE(c.file);
    DoorHarness h;
    h.WriteFile(c.file, DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
    SetCommandLine(h.WriteConfig(h.Path(c.file)));
    EXPECT_EQ(h.Run(DoorInit), !c.doorSys);
    EXPECT_EQ(door.doorSysRead, c.doorSys ? 1 : 0);
    const bool configError = h.ScreenDump().find("Configuration error!") != std::string::npos;
    EXPECT_EQ(configError, !c.doorSys);
    if (configError) {
      EXPECT_NE(h.ScreenDump().find(
                    "Must specify path to PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS or DORINFOx.DEF"),
                std::string::npos);
      // A configuration error is shown with one bell but leaves no entry in the log.
      EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
      EXPECT_EQ(h.screen().Bells(), 1);
    }
  }
}

TEST(DoorInit, LocalCallNeverTouchesThePort) {
  DoorHarness h;
  h.PrepareCaller(false);
  ASSERT_FALSE(h.Run([] {
    DoorInit();
    DetectAnsi();
  }));
  EXPECT_EQ(door.connectSpeed, "LOCAL");
  EXPECT_EQ(door.localMode, 1);
  // A local screen counts as ANSI without the question being sent.
  EXPECT_EQ(door.ansiOn, -1);
  EXPECT_EQ(h.port.opens, 0);
  EXPECT_TRUE(h.port.sent.empty());
}

TEST(DoorInit, BlankBoardAndSysopNames) {
  DoorHarness h;
  h.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  // Blank lines still count as lines: the file has its four, so the start succeeds with empty
  // names.
  h.WriteFile("Z.CFG", h.Path("DOOR.SYS") + "\r\n\r\n   \r\n\r\n");
  SetCommandLine(h.Path("Z.CFG"));
  ASSERT_FALSE(h.Run(DoorInit));
  EXPECT_EQ(door.bbsName, "");
  EXPECT_EQ(door.sysopLastName, "");
}

TEST(DoorInit, MissingOrShortConfigurationIsLogged) {
  struct Case {
    const char* content;  // nullptr: no file at all
    const char* logged;
  };
  // Three lines are one short of the four needed, which gives error 62; a missing file gives 53.
  for (const Case& c : {Case{nullptr, "ERROR #  53 "}, Case{"A\r\nB\r\nC\r\n", "ERROR #  62 "}}) {
    SCOPED_TRACE(c.logged);
    DoorHarness h;
    if (c.content) h.WriteFile("Z.CFG", c.content);
    SetCommandLine(h.Path("Z.CFG"));
    EXPECT_TRUE(h.Run(DoorInit));
    EXPECT_NE(h.ReadFile("JAMBIK.ERR").find(c.logged), std::string::npos);
  }
}

TEST(DetectAnsi, AnAnswerMeansAnsiAndTakesTwoSeconds) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers);
    DoorHarness h;
    h.PrepareCaller(true);
    h.port.answerCursorQuery = answers;
    ASSERT_FALSE(h.Run(DoorInit));
    // Typed after DoorInit and before the question, this must neither pass for an answer nor
    // remain waiting afterwards.
    h.port.Type("junk before the question");
    const double before = h.clock.Monotonic();
    ASSERT_FALSE(h.Run(DetectAnsi));
    // The full two seconds pass on the harness clock even when the answer comes.
    EXPECT_GE(h.clock.Monotonic() - before, 2.0);
    EXPECT_EQ(door.ansiOn, answers ? -1 : 0);
    EXPECT_EQ(h.port.Waiting(), 0);
    EXPECT_NE(h.port.sent.find("\x1b[6n"), std::string::npos);
  }
}
