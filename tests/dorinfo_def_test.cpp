/*
 * Tests the DORINFOx.DEF reader and writer, whose file has twelve lines. Helpers build the lines
 * with chosen changes, write them under the harness directory and run the reader on a cleared
 * `door`, after which the tests compare fields, the screen and the log. What the file does not
 * carry, such as the call time, has to come from elsewhere, and the node number comes from the
 * path. The writer tests read first, change the state, write, and compare the lines.
 */
#include "dropfile/dorinfo_def.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"

namespace {

using Lines = std::vector<std::string>;

// Reads the lines as DORINFO1.DEF, named by its full upper-cased path.
bool ReadLines(DoorHarness& h, const Lines& lines, const std::string& name = "DORINFO1.DEF") {
  h.WriteFile(name, DoorHarness::JoinLines(lines));
  door = DoorState{};
  door.bbsName = "From The Configuration";
  door.dropFilePath = UCase(h.Path(name));
  return h.RunTrapped(ReadDorinfo);
}

// Line numbers count from 1; lines not named keep their standard text.
Lines With(std::initializer_list<std::pair<int, const char*>> changes) {
  Lines lines = dropfiles::DorinfoLines();
  for (const auto& [n, text] : changes) lines[static_cast<size_t>(n - 1)] = text;
  return lines;
}

}  // namespace

TEST(DorinfoReader, StandardCaller) {
  DoorHarness h;
  // The file has no call time, so the reader takes it from the clock: 9:05 becomes "09:05" and 9 *
  // 60 + 5 = 545 minutes.
  h.clock.Set(1994, 12, 21, 9, 5, 0);
  ASSERT_FALSE(ReadLines(h, dropfiles::DorinfoLines()));
  EXPECT_EQ(door.dorinfoRead, 1);
  EXPECT_EQ(door.bbsName, "Test Board");
  EXPECT_EQ(door.sysopFirstName, "SAM");
  EXPECT_EQ(door.sysopLastName, "SYSOP");
  EXPECT_EQ(door.portText, "COM1");
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.localMode, 0);
  EXPECT_EQ(door.dorinfoBaudText, "2400 BAUD,N,8,1");
  EXPECT_EQ(door.connectSpeed, "2400");
  EXPECT_EQ(door.lockedSpeed, "2400");
  EXPECT_EQ(door.recordLockingText, " 0");
  EXPECT_EQ(door.userFirstName, "JOHN");
  EXPECT_EQ(door.userLastName, "SMITH");
  EXPECT_EQ(door.userName, "JOHN SMITH");
  EXPECT_EQ(door.userCity, "SPRINGFIELD");
  EXPECT_EQ(door.graphicsMode, "1");
  EXPECT_EQ(door.graphicsOn, -1);
  EXPECT_EQ(door.securityLevel, 110);
  EXPECT_EQ(door.minutesLeft, 60);
  EXPECT_EQ(door.screenOn, -1);
  EXPECT_EQ(door.callTime, "09:05");
  EXPECT_EQ(door.callTimeMinutes, 545);
  // Neither the number of calls nor the last date is among the twelve lines; these are fixed
  // values.
  EXPECT_EQ(door.timesOn, 1);
  EXPECT_EQ(door.lastDateCalled, "01-01-80");
  EXPECT_EQ(door.nodeNumber, 1);  // the 8th character of the full path is not a digit
}

TEST(DorinfoReader, LineRules) {
  struct Case {
    const char* name;
    Lines lines;
    std::function<void()> check;
  };
  // Only an exact COM1-style name with a known digit picks its port: COM7 and "COM2:" fall back to
  // port 1 yet stay remote. COM0 is local but still leaves comPort at 1. The speed is the text
  // before the first blank, so "2400" alone gives an empty speed. For graphics the last character
  // counts: " 1" is on, "1 " is off. Names keep their blanks, so " JOHN" and "SMITH " join to "
  // JOHN SMITH ".
  const Case cases[] = {
      {"COM0 is local whatever the speed", With({{4, "COM0"}}),
       [] {
         EXPECT_EQ(door.localMode, 1);
         EXPECT_EQ(door.comPort, 1);
         EXPECT_EQ(door.connectSpeed, "LOCAL");
         EXPECT_EQ(door.lockedSpeed, "LOCAL");
       }},
      {"COM3", With({{4, "COM3"}}), [] { EXPECT_EQ(door.comPort, 3); }},
      {"COM7 uses port 1", With({{4, "COM7"}}),
       [] {
         EXPECT_EQ(door.comPort, 1);
         EXPECT_EQ(door.localMode, 0);
         EXPECT_EQ(door.connectSpeed, "2400");
       }},
      {"COM2: with a colon uses port 1", With({{4, "COM2:"}}), [] { EXPECT_EQ(door.comPort, 1); }},
      {"a speed without a blank leaves the speed empty", With({{5, "2400"}}),
       [] {
         EXPECT_EQ(door.connectSpeed, "");
         EXPECT_EQ(door.dorinfoBaudText, "2400");
       }},
      {"the speed ends at the first blank", With({{5, "38400 BAUD 8N1"}}),
       [] { EXPECT_EQ(door.connectSpeed, "38400"); }},
      {"graphics 1 with a leading blank", With({{10, " 1"}}),
       [] { EXPECT_EQ(door.graphicsOn, -1); }},
      {"graphics 1 with a trailing blank", With({{10, "1 "}}),
       [] { EXPECT_EQ(door.graphicsOn, 0); }},
      {"graphics 0", With({{10, "0"}}), [] { EXPECT_EQ(door.graphicsOn, 0); }},
      {"numbers: blank and text", With({{11, ""}, {12, "lots"}}),
       [] {
         EXPECT_EQ(door.securityLevel, 0);
         EXPECT_EQ(door.minutesLeft, 0);
       }},
      {"names used as read", With({{7, " JOHN"}, {8, "SMITH "}, {2, " SAM"}}),
       [] {
         EXPECT_EQ(door.userName, " JOHN SMITH ");
         EXPECT_EQ(door.sysopFirstName, " SAM");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    ASSERT_FALSE(ReadLines(h, c.lines));
    c.check();
  }
}

TEST(DorinfoReader, NodeFromTheEighthCharacterOfThePath) {
  struct Case {
    const char* path;  // as configured, relative to the door's directory
    int node;
  };
  // The position is counted over the whole path, not the file name. DORINFO2.DEF has '2' in eighth
  // place, but in BBS/DORINFO2.DEF that place holds the 'I', so the node falls back to 1. A digit
  // 0 gives node 1 too.
  for (const Case& c : {Case{"DORINFO2.DEF", 2}, Case{"DORINFO0.DEF", 1}, Case{"DORINFOA.DEF", 1},
                        Case{"XDORINFO.DEF", 1}, Case{"BBS/DORINFO2.DEF", 1}}) {
    SCOPED_TRACE(c.path);
    DoorHarness h;
    std::filesystem::create_directory(h.Path("BBS"));
    h.WriteFile(c.path, DoorHarness::JoinLines(dropfiles::DorinfoLines()));
    door.dropFilePath = c.path;
    ASSERT_FALSE(h.RunTrapped(ReadDorinfo));
    EXPECT_EQ(door.nodeNumber, c.node);
  }
}

TEST(DorinfoReader, BoardsThatWriteLowerCaseNamesLoneLineFeedsAndExtraLines) {
  DoorHarness h;
  std::string text;
  // Lone line feeds must separate lines as well as CR LF does.
  for (const std::string& line : dropfiles::DorinfoLines()) text += line + "\n";
  text += "a 13th line";
  h.WriteFile("dorinfo1.def", text);
  door.dropFilePath = UCase(h.Path("dorinfo1.def"));
  ASSERT_FALSE(h.RunTrapped(ReadDorinfo));
  EXPECT_EQ(door.minutesLeft, 60);

  text.erase(text.rfind('\n'));
  h.WriteFile("dorinfo1.def", text);
  door = DoorState{};
  door.dropFilePath = UCase(h.Path("dorinfo1.def"));
  ASSERT_FALSE(h.RunTrapped(ReadDorinfo));
  EXPECT_EQ(door.minutesLeft, 60);
}

TEST(DorinfoReader, FailureEnds) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    const char* shown;
    const char* logged;  // nullptr: nothing logged
  };
  // These strings must outlive `cases`, which keeps only pointers into them.
  const std::string eleven = [] {
    Lines lines = dropfiles::DorinfoLines();
    lines.pop_back();
    return DoorHarness::JoinLines(lines);
  }();
  // One below -32768, the lowest 16-bit value.
  const std::string overflow = DoorHarness::JoinLines(With({{11, "-32769"}}));
  const std::string huge = DoorHarness::JoinLines(With({{12, "1E400"}}));
  // Each line is converted as it is read: the overflow comes first.
  const std::string shortWithOverflow = [] {
    Lines lines = With({{11, "-32769"}});
    lines.resize(11);
    return DoorHarness::JoinLines(lines);
  }();
  const Case cases[] = {
      {"too large even for a double", huge.c_str(), "Overflow", "ERROR #  6 "},
      {"eleven lines with an overflow on line 11", shortWithOverflow.c_str(), "Overflow",
       "ERROR #  6 "},
      {"missing", nullptr, "File not found", "ERROR #  53 "},
      {"eleven bytes", "BOARD\r\nSAM\r", "Error reading ", nullptr},
      {"eleven lines", eleven.c_str(), "Input Past End", "ERROR #  62 "},
      {"level beyond 16 bits", overflow.c_str(), "Overflow", "ERROR #  6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    if (c.content) h.WriteFile("DORINFO1.DEF", c.content);
    door.dropFilePath = UCase(h.Path("DORINFO1.DEF"));
    // Taken before the read so that the pause after an unlogged message can be measured.
    const double start = h.clock.Monotonic();
    EXPECT_TRUE(h.RunTrapped(ReadDorinfo));
    EXPECT_NE(h.ScreenDump().find(c.shown), std::string::npos) << h.ScreenDump();
    EXPECT_EQ(h.Exists("JAMBIK.ERR"), c.logged != nullptr);
    if (c.logged) {
      EXPECT_NE(h.ReadFile("JAMBIK.ERR").find(c.logged), std::string::npos);
    } else {
      // The unlogged message stays up for exactly three seconds on the harness clock, in its own
      // colour and with one bell.
      EXPECT_EQ(h.clock.Monotonic() - start, 3);
      EXPECT_EQ(h.screen().At(1, 1).attr, 0x0C);
      EXPECT_EQ(h.screen().Bells(), 1);
    }
  }
}

TEST(DorinfoWriter, RoundTripGivesTheLinesBack) {
  DoorHarness h;
  ASSERT_FALSE(ReadLines(h, dropfiles::DorinfoLines()));
  door.timeLeftNow = 0;
  // The level is written from the state, so a change made during the call reaches the board.
  door.securityLevel = 120;  // the sysop raised the level
  ASSERT_FALSE(h.Run(WriteDorinfo));
  Lines expected = dropfiles::DorinfoLines();
  // The board name goes back without blanks around it.
  expected[0] = "Test Board";
  expected[10] = "120";
  expected[11] = "0";
  EXPECT_EQ(h.ReadFile("DORINFO1.DEF"), DoorHarness::JoinLines(expected));

  const std::string written = dropfiles::ReaderFields();
  door = DoorState{};
  door.dropFilePath = UCase(h.Path("DORINFO1.DEF"));
  ASSERT_FALSE(h.RunTrapped(ReadDorinfo));
  EXPECT_EQ(door.minutesLeft, 0);
  // The snapshot was taken while minutesLeft still held the 60 first read; the file now says 0.
  // Restoring it leaves the remaining fields to be compared.
  door.minutesLeft = 60;
  EXPECT_EQ(dropfiles::ReaderFields(), written);
}

TEST(DorinfoWriter, BoardAndSysopNamesGoBack) {
  DoorHarness h;
  ASSERT_FALSE(ReadLines(h, dropfiles::DorinfoLines()));
  // The board name is trimmed on writing, but the sysop names are not: " Ann" keeps its blank.
  door.bbsName = "  Other Board  ";
  door.sysopFirstName = " Ann";
  // An empty name must still take up its line, or the later lines would move up and the count of
  // twelve would fail.
  door.sysopLastName = "";
  // Time overrun is written as a negative number, not raised to 0.
  door.timeLeftNow = -3;
  ASSERT_FALSE(h.Run(WriteDorinfo));
  const Lines back = dropfiles::SplitLines(h.ReadFile("DORINFO1.DEF"));
  ASSERT_EQ(back.size(), 12u);
  EXPECT_EQ(back[0], "Other Board");
  EXPECT_EQ(back[1], " Ann");
  EXPECT_EQ(back[2], "");
  EXPECT_EQ(back[11], "-3");
}
