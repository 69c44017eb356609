/*
 * Tests the reader and writer that carry a caller between the 30 lines of CALLINFO.BBS and the
 * global door state. A reader test writes a file through the harness, points door.dropFilePath at
 * it, runs the reader and then checks door, the screen or the error log; the run gives false when
 * reading went through and true when it ended in an error. Writer tests read the standard file
 * first, change door and then write, since the lines written come from what the reader left there.
 */
#include "dropfile/callinfo_bbs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"

namespace {

using Lines = std::vector<std::string>;

bool ReadLines(DoorHarness& h, const Lines& lines) {
  h.WriteFile("CALLINFO.BBS", DoorHarness::JoinLines(lines));
  // The reset comes before the path is set, since it replaces the whole state, and it keeps values
  // of an earlier read from passing for new ones.
  door = DoorState{};
  door.dropFilePath = UCase(h.Path("CALLINFO.BBS"));
  return h.RunTrapped(ReadCallinfo);
}

// The standard lines with some of them (numbered from 1) replaced.
Lines With(std::initializer_list<std::pair<int, const char*>> changes) {
  Lines lines = dropfiles::CallinfoLines();
  for (const auto& [n, text] : changes) lines[static_cast<size_t>(n - 1)] = text;
  return lines;
}

}  // namespace

TEST(CallinfoReader, StandardCaller) {
  DoorHarness h;
  ASSERT_FALSE(ReadLines(h, dropfiles::CallinfoLines()));
  EXPECT_EQ(door.callinfoRead, 1);
  EXPECT_EQ(door.userName, "JOHN SMITH");
  EXPECT_EQ(door.connectSpeed, "2400");
  EXPECT_EQ(door.userCity, "SPRINGFIELD");
  EXPECT_EQ(door.securityLevel, 110);
  EXPECT_EQ(door.minutesLeft, 60);
  EXPECT_EQ(door.graphicsMode, "COLOR");
  // On is -1 for this flag, while localMode below uses 1.
  EXPECT_EQ(door.graphicsOn, -1);
  EXPECT_EQ(door.userPassword, "SECRET");
  EXPECT_EQ(door.userRecordNumber, 17);
  EXPECT_EQ(door.minutesThisCall, 5);
  EXPECT_EQ(door.callTime, "13:55");
  // Minutes since midnight: 13 * 60 + 55 = 835.
  EXPECT_EQ(door.callTimeMinutes, 835);
  EXPECT_EQ(door.callinfoLine12, " conf 1 ");  // carried exactly as read
  EXPECT_EQ(door.filesToday, 2);
  EXPECT_DOUBLE_EQ(door.dailyDownloadMaxK, 1024);
  EXPECT_DOUBLE_EQ(door.dailyDownloadK, 120.5);
  EXPECT_EQ(door.callinfoLine16, "line 16");
  EXPECT_EQ(door.homePhone, "555-1234");
  EXPECT_EQ(door.callinfoLine18, "12/21/94");
  EXPECT_EQ(door.lastDateCalled, "12-21-94");
  EXPECT_EQ(door.expertMode, "N");
  EXPECT_EQ(door.defaultProtocol, "Z");
  EXPECT_EQ(door.lastScanDate, "12/20/94");
  EXPECT_EQ(door.timesOn, 42);
  EXPECT_EQ(door.screenLength, 24);
  EXPECT_EQ(door.callinfoLine24, "line 24");
  EXPECT_EQ(door.totalUploads, 5);
  EXPECT_EQ(door.totalDownloads, 9);
  EXPECT_EQ(door.callinfoLine27, "line 27");
  EXPECT_EQ(door.portText, "COM1");
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.localMode, 0);
  EXPECT_EQ(door.callinfoLine30, "line 30");
  EXPECT_EQ(door.screenOn, -1);
  EXPECT_EQ(door.nodeNumber, 1);
  EXPECT_EQ(door.lockedSpeed, "");
}

TEST(CallinfoReader, LineRules) {
  struct Case {
    const char* name;
    Lines lines;
    std::function<void()> check;
  };
  // Each check reads the global door, so it means something only after ReadLines has run for its
  // row.
  const Case cases[] = {
      {"speed code 4 is kept", With({{2, "4"}}), [] { EXPECT_EQ(door.connectSpeed, "4"); }},
      {"speed code 1", With({{2, "1"}}), [] { EXPECT_EQ(door.connectSpeed, "300"); }},
      {"speed code 2", With({{2, "2"}}), [] { EXPECT_EQ(door.connectSpeed, "1200"); }},
      {"speed code 3", With({{2, "3"}}), [] { EXPECT_EQ(door.connectSpeed, "9600"); }},
      {"a code with a blank is not a code", With({{2, " 0"}}),
       [] { EXPECT_EQ(door.connectSpeed, " 0"); }},
      {"Color in mixed case", With({{6, "Color"}}), [] { EXPECT_EQ(door.graphicsOn, 0); }},
      {"COLOR with blanks", With({{6, " COLOR "}}),
       [] {
         // Blanks around the word do not stop the match, but the stored text keeps them. Case does
         // matter: Color in the row above leaves graphics off.
         EXPECT_EQ(door.graphicsOn, -1);
         EXPECT_EQ(door.graphicsMode, " COLOR ");
       }},
      {"local in lower case with blanks", With({{28, "  local "}}),
       [] {
         EXPECT_EQ(door.connectSpeed, "LOCAL");
         EXPECT_EQ(door.localMode, 1);
         EXPECT_EQ(door.comPort, 1);
       }},
      {"COM2", With({{29, "COM2"}}), [] { EXPECT_EQ(door.comPort, 2); }},
      {"COM2:", With({{29, "COM2:"}}),
       [] {
         EXPECT_EQ(door.comPort, 2);
         EXPECT_EQ(door.localMode, 0);
       }},
      {"COM5 makes the call local", With({{29, "COM5"}}),
       [] {
         EXPECT_EQ(door.comPort, 0);
         EXPECT_EQ(door.localMode, 1);
         EXPECT_EQ(door.connectSpeed, "LOCAL");
         EXPECT_EQ(door.portText, "COM5");
       }},
      {"four-digit year", With({{18, "01/31/1994"}}),
       [] {
         // Only the first eight characters count, so 01/31/1994 is cut to 01/31/19 before the
         // dashes go in.
         EXPECT_EQ(door.lastDateCalled, "01-31-19");
         EXPECT_EQ(door.callinfoLine18, "01/31/1994");
       }},
      {"time of logon", With({{11, "14:35"}}), [] { EXPECT_EQ(door.callTimeMinutes, 875); }},
      {"numbers: blank, text, a half", With({{4, ""}, {5, "soon"}, {22, " 12.5"}}),
       [] {
         // Blank or non-numeric text counts as 0 and is no error; 12.5 becomes 12, and its leading
         // blank does no harm.
         EXPECT_EQ(door.securityLevel, 0);
         EXPECT_EQ(door.minutesLeft, 0);
         EXPECT_EQ(door.timesOn, 12);
       }},
      {"text lines keep their blanks", With({{1, " JOHN SMITH "}, {7, "pass "}}),
       [] {
         EXPECT_EQ(door.userName, " JOHN SMITH ");
         EXPECT_EQ(door.userPassword, "pass ");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    ASSERT_FALSE(ReadLines(h, c.lines));
    c.check();
  }
}

TEST(CallinfoReader, BoardsThatWriteLowerCaseNamesLoneLineFeedsAndExtraLines) {
  DoorHarness h;
  std::string text;
  // Lines end in a bare LF here, where a reader that insisted on CR LF would find no line ends.
  for (const std::string& line : dropfiles::CallinfoLines()) text += line + "\n";
  // A 31st line must not disturb the thirty before it.
  text += "line 31";
  h.WriteFile("callinfo.bbs", text);
  // The path is upper-cased while the file on disk is lower case, so the reader has to find it
  // whatever the case of its name.
  door.dropFilePath = UCase(h.Path("callinfo.bbs"));
  ASSERT_FALSE(h.RunTrapped(ReadCallinfo));
  EXPECT_EQ(door.callinfoLine30, "line 30");
  EXPECT_EQ(door.comPort, 1);

  // Exactly 30 lines, the last without a line end.
  text.erase(text.rfind('\n'));
  h.WriteFile("callinfo.bbs", text);
  door = DoorState{};
  door.dropFilePath = UCase(h.Path("callinfo.bbs"));
  ASSERT_FALSE(h.RunTrapped(ReadCallinfo));
  EXPECT_EQ(door.callinfoLine30, "line 30");
}

TEST(CallinfoReader, FailureEnds) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    const char* shown;
    const char* logged;  // nullptr: nothing logged
  };
  const std::string twentyNine = [] {
    Lines lines = dropfiles::CallinfoLines();
    lines.pop_back();
    return DoorHarness::JoinLines(lines);
  }();
  // Minutes go into a 16-bit integer, whose largest value is 32767, so 40000 does not fit.
  const std::string overflow = DoorHarness::JoinLines(With({{5, "40000"}}));
  const std::string huge = DoorHarness::JoinLines(With({{5, "1E400"}}));
  const std::string hugeReal = DoorHarness::JoinLines(With({{14, "1E400"}}));
  // Each line is converted as it is read: the overflow comes first.
  const std::string shortWithOverflow = [] {
    Lines lines = With({{5, "40000"}});
    lines.resize(10);
    return DoorHarness::JoinLines(lines);
  }();
  // The rows hold bare pointers into the strings above, so those must outlive the table.
  const Case cases[] = {
      {"too large even for a double", huge.c_str(), "Overflow", "ERROR #  6 "},
      {"a real too large for a double", hugeReal.c_str(), "Overflow", "ERROR #  6 "},
      {"ten lines with an overflow on line 5", shortWithOverflow.c_str(), "Overflow",
       "ERROR #  6 "},
      {"missing", nullptr, "File not found", "ERROR #  53 "},
      {"eleven bytes", "JOHN\r\n0\r\nX\r", "Error reading ", nullptr},
      {"29 lines", twentyNine.c_str(), "Input Past End", "ERROR #  62 "},
      {"minutes beyond 16 bits", overflow.c_str(), "Overflow", "ERROR #  6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    if (c.content) h.WriteFile("CALLINFO.BBS", c.content);
    door.dropFilePath = UCase(h.Path("CALLINFO.BBS"));
    EXPECT_TRUE(h.RunTrapped(ReadCallinfo));
    EXPECT_NE(h.ScreenDump().find(c.shown), std::string::npos) << h.ScreenDump();
    // The log must be absent as well as present when expected: a file that is too short shows its
    // message but logs nothing.
    EXPECT_EQ(h.Exists("JAMBIK.ERR"), c.logged != nullptr);
    if (c.logged) {
      EXPECT_NE(h.ReadFile("JAMBIK.ERR").find(c.logged), std::string::npos);
    }
  }
}

TEST(CallinfoReader, ShortFileIsShownInBrightRedForThreeSeconds) {
  DoorHarness h;
  // Ten digits and the line end make eleven bytes, the same length as the short file in
  // FailureEnds.
  h.WriteFile("CALLINFO.BBS", "0123456789\n");
  door.dropFilePath = UCase(h.Path("CALLINFO.BBS"));
  const double start = h.clock.Monotonic();
  EXPECT_TRUE(h.RunTrapped(ReadCallinfo));
  // The harness clock is settable and moves with the door's waits, so the pause can be compared
  // exactly.
  EXPECT_EQ(h.clock.Monotonic() - start, 3);
  EXPECT_EQ(h.screen().Bells(), 1);
  EXPECT_EQ(h.screen().RowText(1).substr(0, 14), "Error reading ");
  EXPECT_EQ(h.screen().At(1, 1).attr, 0x0C);
}

TEST(CallinfoWriter, RoundTripGivesTheLayoutBack) {
  DoorHarness h;
  h.clock.Set(1994, 12, 21, 14, 7, 30);
  ASSERT_FALSE(ReadLines(h, dropfiles::CallinfoLines()));
  door.timeLeftNow = 37;
  door.minutesThisCall = 12;
  ASSERT_FALSE(h.Run(WriteCallinfo));
  Lines expected = dropfiles::CallinfoLines();
  expected[4] = "37";
  expected[8] = "12";
  expected[9] = "14:07";  // the time of the exit
  EXPECT_EQ(h.ReadFile("CALLINFO.BBS"), DoorHarness::JoinLines(expected));

  // Must be taken before the reset below, while door still holds the first read.
  const std::string written = dropfiles::ReaderFields();
  door = DoorState{};
  door.dropFilePath = UCase(h.Path("CALLINFO.BBS"));
  ASSERT_FALSE(h.RunTrapped(ReadCallinfo));
  EXPECT_EQ(door.minutesLeft, 37);
  door.minutesLeft = 60;
  EXPECT_EQ(dropfiles::ReaderFields(), written);
}

TEST(CallinfoWriter, LineForms) {
  struct Case {
    const char* name;
    std::function<void()> change;
    int line;
    const char* text;
  };
  const Case cases[] = {
      {"2400 is code 0", [] { door.connectSpeed = "2400"; }, 2, "0"},
      {"300 is code 1", [] { door.connectSpeed = "300"; }, 2, "1"},
      {"1200 is code 2", [] { door.connectSpeed = "1200"; }, 2, "2"},
      {"9600 is code 3", [] { door.connectSpeed = "9600"; }, 2, "3"},
      {"14400 is code 3", [] { door.connectSpeed = "14400"; }, 2, "3"},
      {"local uses the port speed",
       [] {
         // LOCAL has no code of its own, so lockedSpeed is coded instead: 1200 gives 2. When that
         // is empty too, the next row expects 3.
         door.connectSpeed = "LOCAL";
         door.lockedSpeed = "1200";
       },
       2, "2"},
      {"local without a port speed",
       [] {
         door.connectSpeed = "LOCAL";
         door.lockedSpeed = "";
       },
       2, "3"},
      {"no time left", [] { door.timeLeftNow = 0; }, 5, "0"},
      {"five files today", [] { door.filesToday = 5; }, 13, " 5"},
      {"negative files today", [] { door.filesToday = -5; }, 13, "-5"},
      {"a half kilobyte limit", [] { door.dailyDownloadMaxK = 0.5; }, 14, " .5"},
      {"no kilobytes today", [] { door.dailyDownloadK = 0; }, 15, " 0"},
      {"times on", [] { door.timesOn = 7; }, 22, " 7"},
      {"screen length without a blank", [] { door.screenLength = 25; }, 23, "25"},
      {"a local call", [] { door.localMode = 1; }, 28, "LOCAL"},
      {"a remote call", [] { door.localMode = 0; }, 28, "REMOTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    ASSERT_FALSE(ReadLines(h, dropfiles::CallinfoLines()));
    // The change has to follow the read, which resets door.
    c.change();
    ASSERT_FALSE(h.Run(WriteCallinfo));
    const Lines back = dropfiles::SplitLines(h.ReadFile("CALLINFO.BBS"));
    // Stops a short file here, before the index below could run past its end.
    ASSERT_EQ(back.size(), 30u);
    EXPECT_EQ(back[static_cast<size_t>(c.line - 1)], c.text);
  }
}
