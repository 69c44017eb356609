/*
 * Runs the PCBOARD.SYS reader and writer over files in a scratch directory and compares the global
 * door state, the screen, the error log and the bytes left on disk with what is expected. Data
 * goes from the 128-byte record to PCBOARD.DAT, whose path is built from the drop file's, and from
 * there to one 400-byte record of the user file. A test has to write its files and set
 * door.dropFilePath before it runs the reader. The writer tests read first, because the writer
 * puts back state that the reader filled in. The tables change one detail of a good set of files
 * at a time, so a failure points at one rule.
 */
#include "dropfile/pcboard_sys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"

using dropfiles::PutInt16;
using dropfiles::PutText;

namespace {

// The board's files in the scratch directory, read the way the start-up
// hands them over: the path upper-cased.
class PcboardTest : public ::testing::Test {
 protected:
  // Writes a full set of files around the given record, then reads it. A test that needs to alter
  // PCBOARD.DAT or the user file calls WritePcboard itself, changes the file and goes on with
  // ReadAgain, since Read would write them afresh.
  bool Read(const std::string& record = dropfiles::PcboardRecord()) {
    dropfiles::WritePcboard(h, record);
    return ReadAgain();
  }
  // Reads whatever files are there now. The state is cleared first, so a value left by an earlier
  // read cannot pass for one just read; anything a test put into door before this call is lost.
  // The result is true when the run ended in the reader and false when the reader came back
  // normally, hence the ASSERT_FALSE around good reads.
  bool ReadAgain() {
    door = DoorState{};
    door.dropFilePath = UCase(h.Path("PCBOARD.SYS"));
    return h.RunTrapped(ReadPcboardSys);
  }
  DoorHarness h;
};

}  // namespace

TEST_F(PcboardTest, StandardCaller) {
  ASSERT_FALSE(Read());
  EXPECT_EQ(door.pcboardRead, 1);
  EXPECT_EQ(door.screenOn, -1);
  EXPECT_EQ(door.printerOn, 0);
  EXPECT_EQ(door.pageBellOn, -1);
  EXPECT_EQ(door.alarmOn, 0);
  EXPECT_EQ(door.sysopFlag, "");
  EXPECT_EQ(door.errorCorrected, 1);
  EXPECT_EQ(door.graphicsMode, "Y");
  EXPECT_EQ(door.graphicsOn, -1);
  EXPECT_EQ(door.nodeChatStatus, "A");
  EXPECT_EQ(door.lockedSpeed, "19200");
  EXPECT_EQ(door.connectSpeed, "2400");
  EXPECT_EQ(door.userRecordNumber, 2);
  EXPECT_EQ(door.userFirstName, "JOHN");
  EXPECT_EQ(door.userPassword, "SECRET");
  // Minutes since midnight: 835 is 13 * 60 + 55, the same moment as the 13:55 of callTime.
  EXPECT_EQ(door.callTimeMinutes, 835);
  EXPECT_EQ(door.minutesThisCall, 5);
  EXPECT_EQ(door.callTime, "13:55");
  EXPECT_EQ(door.userName, "JOHN SMITH");
  EXPECT_EQ(door.minutesLeft, 60);
  EXPECT_EQ(door.nodeNumber, 3);
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(std::string(door.pcboardRecord.begin(), door.pcboardRecord.end()),
            dropfiles::PcboardRecord());

  // This path is derived from the upper-cased drop file path, while the user file's path is taken
  // from PCBOARD.DAT with its case kept.
  EXPECT_EQ(door.pcbDatPath, UCase(h.Path("PCBOARD.DAT")));
  EXPECT_EQ(door.usersFilePath, h.Path("USERS"));
  EXPECT_EQ(door.recordLocking, 0);

  // Record 2 of the user file, not its neighbours.
  EXPECT_EQ(door.userCity, "SPRINGFIELD");
  EXPECT_EQ(door.dataPhone, "555-5678");
  EXPECT_EQ(door.homePhone, "555-1234");
  EXPECT_EQ(door.lastDateCalled, "12-21-94");
  EXPECT_EQ(door.expertMode, "N");
  EXPECT_EQ(door.defaultProtocol, "Z");
  EXPECT_EQ(door.lastScanDate, "941220");
  EXPECT_EQ(door.securityLevel, 110);
  EXPECT_EQ(door.timesOn, 42);
  EXPECT_EQ(door.screenLength, 24);
  EXPECT_EQ(door.totalUploads, 5);
  EXPECT_EQ(door.totalDownloads, 9);
  EXPECT_EQ(door.userComment, "A good caller" + std::string(17, ' '));
  EXPECT_EQ(door.expirationDate, "991231");
  // Records are 400 bytes and count from 1, so record 2 is bytes 400 to 799 of the file.
  EXPECT_EQ(std::string(door.usersRecord.begin(), door.usersRecord.end()),
            dropfiles::UsersFile().substr(400, 400));
}

TEST_F(PcboardTest, RecordFieldRules) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    std::function<void()> check;
  };
  // Offsets count from 0. The node number is the byte's own value, so a blank gives 32, while the
  // port is a digit character, so '2' gives 2 and a blank gives 0.
  const Case cases[] = {
      {"connect speed Local in mixed case", [](std::string& r) { PutText(r, 18, 5, "Local"); },
       [] { EXPECT_EQ(door.connectSpeed, "LOCAL"); }},
      {"seven-bit graphics", [](std::string& r) { r[11] = '7'; },
       [] {
         EXPECT_EQ(door.graphicsMode, "N");
         EXPECT_EQ(door.graphicsOn, 0);
       }},
      {"sysop flag X", [](std::string& r) { r[8] = 'X'; }, [] { EXPECT_EQ(door.sysopFlag, "X"); }},
      {"node byte blank", [](std::string& r) { r[111] = ' '; },
       [] { EXPECT_EQ(door.nodeNumber, 32); }},
      {"port 2", [](std::string& r) { r[125] = '2'; }, [] { EXPECT_EQ(door.comPort, 2); }},
      {"port blank", [](std::string& r) { r[125] = ' '; }, [] { EXPECT_EQ(door.comPort, 0); }},
      {"display off, printer on",
       [](std::string& r) {
         PutText(r, 0, 2, " 0");
         PutText(r, 2, 2, "-1");
       },
       [] {
         EXPECT_EQ(door.screenOn, 0);
         EXPECT_EQ(door.printerOn, -1);
       }},
      {"a toggle other than -1 is off", [](std::string& r) { PutText(r, 4, 2, "1 "); },
       [] { EXPECT_EQ(door.pageBellOn, 0); }},
      {"int16 fields are signed, low byte first",
       [](std::string& r) {
         // -5 is stored as FB FF and 0x0102 as 02 01. Read high byte first, the second would come
         // out as 513 and not 258.
         PutInt16(r, 109, -5);
         PutInt16(r, 52, 0x0102);
       },
       [] {
         EXPECT_EQ(door.minutesLeft, -5);
         EXPECT_EQ(door.callTimeMinutes, 258);
       }},
      {"user record 3", [](std::string& r) { PutInt16(r, 23, 3); },
       [] {
         // Two fields of the neighbouring record show that the number at offset 23 chooses the
         // record.
         EXPECT_EQ(door.userCity, "SHELBYVILLE");
         EXPECT_EQ(door.securityLevel, 20);
       }},
      {"names with blanks around them",
       [](std::string& r) {
         PutText(r, 84, 25, "  JOHN SMITH");
         PutText(r, 40, 12, " pass word");
       },
       [] {
         EXPECT_EQ(door.userName, "JOHN SMITH");
         // Only the outer blanks go: the one inside the password stays, and so does its lower
         // case.
         EXPECT_EQ(door.userPassword, "pass word");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so that changes do not add up.
    std::string record = dropfiles::PcboardRecord();
    c.change(record);
    ASSERT_FALSE(Read(record));
    c.check();
  }
}

TEST_F(PcboardTest, UserRecordFieldRules) {
  struct Case {
    const char* name;
    size_t offset;
    size_t width;
    const char* text;
    std::function<void()> check;
  };
  // The date is stored year, month, day and shown month, day, year with hyphens. Its blanks are
  // dropped, so an empty date leaves just the two hyphens. The comment is the field that is not
  // trimmed: "  hi" comes back with 26 blanks behind it, 30 characters in all.
  const Case cases[] = {
      {"city all blanks", 25, 24, "", [] { EXPECT_EQ(door.userCity, ""); }},
      {"date of six blanks", 87, 6, "", [] { EXPECT_EQ(door.lastDateCalled, "--"); }},
      {"31 January 1994", 87, 6, "940131", [] { EXPECT_EQ(door.lastDateCalled, "01-31-94"); }},
      {"comment keeps its blanks", 123, 30, "  hi",
       [] { EXPECT_EQ(door.userComment, "  hi" + std::string(26, ' ')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dropfiles::WritePcboard(h, dropfiles::PcboardRecord());
    std::string users = dropfiles::UsersFile();
    // Offsets in the table are within a user record; 400 skips record 1, so the city at 25 is byte
    // 425 of the file.
    PutText(users, 400 + c.offset, c.width, c.text);
    h.WriteFile("USERS", users);
    ASSERT_FALSE(ReadAgain());
    c.check();
  }
}

TEST_F(PcboardTest, RecordLockingIsExactlyMinusOneOnLine90) {
  // The first element names std::pair so that the type of the list can be deduced; the others
  // convert to it. The text is compared untrimmed, so " -1" does not count, and a match is stored
  // as 1, not as the -1 of the screen and printer toggles.
  for (const auto& [line, locking] : {std::pair{"-1", 1}, {" -1", 0}, {"0", 0}, {"Y", 0}}) {
    SCOPED_TRACE(line);
    dropfiles::WritePcboard(h, dropfiles::PcboardRecord());
    std::vector<std::string> dat = dropfiles::PcboardDatLines(h.Path("USERS"));
    dat[89] = line;
    h.WriteFile("PCBOARD.DAT", DoorHarness::JoinLines(dat));
    ASSERT_FALSE(ReadAgain());
    EXPECT_EQ(door.recordLocking, locking);
  }
}

TEST_F(PcboardTest, BoardsThatWriteLowerCaseNamesAndLoneLineFeeds) {
  const std::string record = dropfiles::PcboardRecord();
  // The reader is still given the upper-cased path, so on a file system that tells case apart it
  // finds these files only by a lookup that ignores case.
  h.WriteFile("pcboard.sys", record);
  std::vector<std::string> dat = dropfiles::PcboardDatLines(h.Path("users"));
  dat.resize(90);
  dat[89] = "-1";
  std::string text;
  for (const std::string& line : dat) text += line + "\n";
  text.pop_back();  // the last line has no end at all
  h.WriteFile("Pcboard.Dat", text);
  h.WriteFile("users", dropfiles::UsersFile());
  ASSERT_FALSE(ReadAgain());
  EXPECT_EQ(door.usersFilePath, h.Path("users"));
  EXPECT_EQ(door.recordLocking, 1);
  EXPECT_EQ(door.userCity, "SPRINGFIELD");
}

TEST(PcboardReader, FailureEnds) {
  struct Case {
    const char* name;
    std::function<void(DoorHarness&)> prepare;
    const char* shown;   // nullptr: nothing on the screen
    const char* logged;  // nullptr: nothing logged
  };
  // A blank connect speed ends the run with no message and no log, and a short record shows a
  // message but logs nothing. The other failures are numbered errors, both shown and logged.
  const Case cases[] = {
      {"no PCBOARD.SYS", [](DoorHarness&) {}, "File not found", "ERROR #  53 "},
      {"127 bytes",
       [](DoorHarness& x) {
         dropfiles::WritePcboard(x, dropfiles::PcboardRecord().substr(0, 127));
       },
       "Error reading ", nullptr},
      {"blank connect speed",
       [](DoorHarness& x) {
         std::string r = dropfiles::PcboardRecord();
         PutText(r, 18, 5, "");
         dropfiles::WritePcboard(x, r);
       },
       nullptr, nullptr},
      {"no PCBOARD.DAT",
       [](DoorHarness& x) {
         // The file is written under another name, so the record itself is good and the failure
         // comes from the second file.
         dropfiles::WritePcboard(x, dropfiles::PcboardRecord(), "", "PCBOARD.SYS", "OTHER.DAT");
       },
       "File not found", "ERROR #  53 "},
      {"PCBOARD.DAT of 89 lines",
       [](DoorHarness& x) {
         dropfiles::WritePcboard(x, dropfiles::PcboardRecord());
         std::vector<std::string> dat = dropfiles::PcboardDatLines(x.Path("USERS"));
         dat.resize(89);
         x.WriteFile("PCBOARD.DAT", DoorHarness::JoinLines(dat));
       },
       "Input Past End", "ERROR #  62 "},
      {"no user file",
       [](DoorHarness& x) {
         dropfiles::WritePcboard(x, dropfiles::PcboardRecord());
         std::vector<std::string> dat = dropfiles::PcboardDatLines(x.Path("NOUSERS"));
         x.WriteFile("PCBOARD.DAT", DoorHarness::JoinLines(dat));
       },
       "File not found", "ERROR #  53 "},
      {"user record 0",
       [](DoorHarness& x) {
         std::string r = dropfiles::PcboardRecord();
         PutInt16(r, 23, 0);
         dropfiles::WritePcboard(x, r);
       },
       "Bad record number", "ERROR #  63 "},
      {"user record -1",
       [](DoorHarness& x) {
         std::string r = dropfiles::PcboardRecord();
         PutInt16(r, 23, -1);
         dropfiles::WritePcboard(x, r);
       },
       "Bad record number", "ERROR #  63 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness x;
    c.prepare(x);
    // Kept to show that a failed read leaves the drop file as it was.
    const std::string before = x.ReadFile("PCBOARD.SYS");
    door.dropFilePath = UCase(x.Path("PCBOARD.SYS"));
    EXPECT_TRUE(x.RunTrapped(ReadPcboardSys));
    const std::string screen = x.ScreenDump();
    if (c.shown) {
      EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
    } else {
      EXPECT_EQ(screen.find_first_not_of(" \n"), std::string::npos) << screen;
    }
    // Checked both ways: a log file that appears for a quiet ending is a failure too.
    EXPECT_EQ(x.Exists("JAMBIK.ERR"), c.logged != nullptr);
    if (c.logged) {
      EXPECT_NE(x.ReadFile("JAMBIK.ERR").find(c.logged), std::string::npos);
    }
    EXPECT_EQ(x.ReadFile("PCBOARD.SYS"), before);
  }
}

TEST_F(PcboardTest, ShortRecordRingsAndPausesTwoSeconds) {
  dropfiles::WritePcboard(h, dropfiles::PcboardRecord().substr(0, 100));
  door.dropFilePath = UCase(h.Path("PCBOARD.SYS"));
  const double start = h.clock.Monotonic();
  EXPECT_TRUE(h.RunTrapped(ReadPcboardSys));
  EXPECT_EQ(h.clock.Monotonic() - start, 2);
  EXPECT_EQ(h.screen().Bells(), 1);
  // No configuration wrote the path: it shows as the lookup found the file.
  const std::string shown = "Error reading " + h.Path("PCBOARD.SYS");
  // Only the start of the row is compared, as the row may go on after the path.
  EXPECT_EQ(h.screen().RowText(1).substr(0, shown.size()), shown);
}

TEST_F(PcboardTest, WriterPatchesNineFieldsAndKeepsEveryOtherByte) {
  const std::string trailer = "bytes the board keeps past the record\r\n";
  dropfiles::WritePcboard(h, dropfiles::PcboardRecord(), trailer);
  ASSERT_FALSE(ReadAgain());
  door.screenOn = 0;
  door.printerOn = -1;
  door.pageBellOn = 0;
  door.alarmOn = -1;
  // The writer takes the time left from timeLeftNow, not from minutesLeft, yet the reader loads
  // the same two bytes into minutesLeft.
  door.timeLeftNow = 42;
  door.minutesThisCall = 300;
  door.sysopFlag = "N";
  door.nodeChatStatus = "B";
  ASSERT_FALSE(h.Run(WritePcboardSys));

  std::string expected = dropfiles::PcboardRecord();
  // Four toggles of two characters each, 0 as " 0" and -1 as "-1", in the order screen, printer,
  // page bell, alarm. The ninth field, the graphics mode at offset 11, is written with the value
  // it already had.
  PutText(expected, 0, 8, " 0-1 0-1");
  PutText(expected, 8, 1, "N");
  PutText(expected, 12, 1, "B");
  PutInt16(expected, 54, 300);
  PutInt16(expected, 109, 42);
  EXPECT_EQ(h.ReadFile("PCBOARD.SYS"), expected + trailer);

  // Read back, the state is the one that was written.
  const std::string written = dropfiles::ReaderFields();
  // Reading clears timeLeftNow and brings 42 back as minutesLeft, where the state before had 60.
  // Both are set to their earlier values before the snapshots are compared.
  ASSERT_FALSE(ReadAgain());
  door.timeLeftNow = 42;
  EXPECT_EQ(door.minutesLeft, 42);
  door.minutesLeft = 60;
  EXPECT_EQ(dropfiles::ReaderFields(), written);
}

TEST_F(PcboardTest, WriterFieldForms) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> changeFile;
    std::function<void()> changeState;
    size_t offset;
    // A std::string and not a const char*, because the zero int16 is two NUL bytes, which a C
    // string would end at.
    std::string bytes;
  };
  const Case cases[] = {
      {"graphics 7 goes back as N", [](std::string& r) { r[11] = '7'; }, [] {}, 11, "N"},
      {"empty sysop flag goes back as a blank", [](std::string& r) { r[8] = 'X'; },
       [] { door.sysopFlag = ""; }, 8, " "},
      {"no time left is a zero int16", [](std::string&) {}, [] { door.timeLeftNow = 0; }, 109,
       std::string(2, '\0')},
      {"negative minutes used", [](std::string&) {}, [] { door.minutesThisCall = -2; }, 54,
       "\xFE\xFF"},
      {"a longer sysop flag is cut to its byte", [](std::string&) {}, [] { door.sysopFlag = "XN"; },
       8, "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string record = dropfiles::PcboardRecord();
    c.changeFile(record);
    ASSERT_FALSE(Read(record));
    // The read has just cleared this field, so it gets a plain value here, before changeState,
    // which may replace it.
    door.timeLeftNow = 60;
    c.changeState();
    ASSERT_FALSE(h.Run(WritePcboardSys));
    const std::string back = h.ReadFile("PCBOARD.SYS");
    // The record has to keep its exact length: a field written too long or too short would move
    // the ones behind it.
    ASSERT_EQ(back.size(), 128u);
    EXPECT_EQ(back.substr(c.offset, c.bytes.size()), c.bytes);
  }
}
