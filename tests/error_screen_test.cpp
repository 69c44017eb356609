// What the sysop's screen says when the door cannot start: the error's own
// text as always, then the line naming the file, and an exit status that
// tells the board how the run ended. The log line never carries the path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bulletin/show_file.h"
#include "bulletin/top_ten.h"
#include "game/zelkvon.h"
#include "platform/errors.h"
#include "platform/exit_status.h"
#include "startup/door_init.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"
#include "tests/support/fault_support.h"
#include "tests/support/text.h"

namespace {

// The screen's rows one after another, each its 80 columns: a line the
// door printed is its text padded to whole rows, also when it wrapped.
std::string ScreenCells(const DoorHarness& h) {
  std::string cells;
  for (int row = 1; row <= Screen::kRows; ++row) {
    const std::string text = h.screen().RowText(row);  // without its trailing blanks
    cells += text + std::string(Screen::kCols - text.size(), ' ');
  }
  return cells;
}

std::string AsPrinted(const std::vector<std::string>& lines) {
  std::string cells;
  for (const std::string& line : lines) {
    cells += line + std::string((80 - line.size() % 80) % 80, ' ');
  }
  return cells;
}

struct Case {
  const char* name;
  void (*prepare)(DoorHarness& h);
  std::vector<std::string> shown;  // the screen's last lines; "{dir}" is the door directory
  int loggedError;                 // 0: nothing logged
  int status;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void ShortDropFile(DoorHarness& h) {
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines.resize(51);
  h.PrepareDoorSys(lines);
}

const Case kCases[] = {
    {"MissingDropFile",
     [](DoorHarness& h) { h.WriteConfig(h.Path("NODE1/DOOR.SYS")); },
     {"File not found",
      "zelkvon: cannot open drop file {dir}/NODE1/DOOR.SYS: No such file or directory"},
     53,
     kExitRunTimeError},
    {"ShortDropFile",
     ShortDropFile,
     {"Input Past End", "zelkvon: cannot read drop file {dir}/DOOR.SYS: it ends after line 51"},
     62,
     kExitRunTimeError},
    // A number the drop file holds out of range names the file being read.
    {"NumberOutOfRange",
     [](DoorHarness& h) {
       std::vector<std::string> lines = DoorHarness::DoorSysLines();
       lines[18] = "99999";
       h.PrepareDoorSys(lines);
     },
     {"Overflow",
      "zelkvon: cannot read drop file {dir}/DOOR.SYS: DOOR.SYS line 19: 99999 is past 32767"},
     6,
     kExitRunTimeError},
    {"UnknownFormat",
     [](DoorHarness& h) { h.WriteConfig(h.Path("DOOR.TXT")); },
     {"Configuration error!",
      "Must specify path to PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS or DORINFOx.DEF",
      "zelkvon: configuration file {dir}/ZELKVON.CFG, line 1: {dir}/DOOR.TXT is not a "
      "PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or DORINFOx.DEF name"},
     0,
     kExitConfigurationError},
};

std::string Expand(std::string text, const DoorHarness& h) {
  const std::string dir = h.Path("").substr(0, h.Path("").size() - 1);
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

class StartFailure : public ::testing::TestWithParam<Case> {};

TEST_P(StartFailure, ShowsTheTextThenTheFileAndEndsWithItsStatus) {
  const Case& c = GetParam();
  DoorHarness h;
  h.PrepareCaller(false);
  c.prepare(h);
  const std::string dropFile = h.ReadFile("DOOR.SYS");

  ASSERT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  EXPECT_EQ(h.exitStatus, c.status);
  std::vector<std::string> expected;
  for (const std::string& line : c.shown) expected.push_back(Expand(line, h));
  EXPECT_NE(ScreenCells(h).find(AsPrinted(expected)), std::string::npos) << h.ScreenDump();
  EXPECT_EQ(h.port.sent, "") << "the caller saw the door start";
  EXPECT_EQ(h.ReadFile("DOOR.SYS"), dropFile);

  const std::vector<std::string> log = CrLfLines(h.ReadFile("JAMBIK.ERR"));
  if (c.loggedError == 0) {
    EXPECT_TRUE(log.empty()) << h.ReadFile("JAMBIK.ERR");
  } else {
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(IsErrorReportLine(log[0], c.loggedError)) << log[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFailure, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// The end of a call writes the score list and the drop file: when either
// cannot be written the door says so before the caller sees the game, and
// the board's file stays as the board wrote it. (A directory where the list
// belongs refuses even root, who passes every permission.)
TEST(StartUpWriteCheck, AListThatCannotBeReplacedStopsTheDoorBeforeTheCallerSeesIt) {
  DoorHarness h;
  h.PrepareCaller(true);
  const std::string dropFile = h.ReadFile("DOOR.SYS");
  ASSERT_EQ(mkdir(h.Path("ZELKVON.BUL").c_str(), 0755), 0);

  ASSERT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  EXPECT_EQ(h.exitStatus, kExitRunTimeError);
  EXPECT_EQ(h.port.openedPort, 0) << "the line was opened";
  EXPECT_EQ(h.port.sent, "");
  EXPECT_EQ(h.ReadFile("DOOR.SYS"), dropFile);
  const std::vector<std::string> log = CrLfLines(h.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(IsErrorReportLine(log[0], 75)) << log[0];
  EXPECT_NE(h.ScreenDump().find("zelkvon: cannot write score list "), std::string::npos)
      << h.ScreenDump();
  EXPECT_EQ(h.notice.rfind("zelkvon: cannot write score list " + h.Path("ZELKVON.BUL"), 0), 0u)
      << h.notice;
}

// A call that ends as calls end says so with status 0, and the start-up
// check leaves nothing of its own behind but the list's lock file.
TEST(StartUpWriteCheck, AGoodNodeStartsAndLeavesNoTraceOfTheCheck) {
  DoorHarness h;
  h.PrepareCaller(false);
  h.Sysop("\x1b[19~");  // F8 at the first wait: the sysop ends the call
  ASSERT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  EXPECT_EQ(h.exitStatus, kExitCallEnded);
  EXPECT_TRUE(h.Exists("ZELKVON.LCK"));
  EXPECT_FALSE(h.Exists("ZELKVON.BUL"));
  EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
  EXPECT_EQ(h.notice, "");
}

// Each caller that opens a file says what the file is to the door, and the
// sysop's line names it so: one case for each role that the cases above and
// the end-to-end tests do not reach.
TEST(ErrorRoles, TheCallerThatOpensAFileNamesWhatItIs) {
  struct Role {
    const char* name;
    void (*prepare)(DoorHarness& h);
    void (*step)();
    std::string said;  // "{dir}" is the door directory
  };
  const Role cases[] = {
      {"display file",
       [](DoorHarness& h) { ASSERT_EQ(mkfifo(h.Path("INST.ANS").c_str(), 0600), 0); },
       [] {
         std::string name = "INST.ANS";
         ShowFile(name);
       },
       "zelkvon: cannot open display file {dir}/INST.ANS: not a regular file"},
      {"bulletin", [](DoorHarness& h) { ASSERT_EQ(mkdir(h.Path("ZELKVON.BLT").c_str(), 0755), 0); },
       [] {
         door.programStem = "ZELKVON";
         double score = 100;
         UpdateTopTen(score);
       },
       "zelkvon: cannot write bulletin {dir}/ZELKVON.BLT: "},
      {"board file, inside the drop file's read",
       [](DoorHarness& h) {
         dropfiles::WritePcboard(h, dropfiles::PcboardRecord());
         std::remove(h.Path("PCBOARD.DAT").c_str());
         door.dropFilePath = UCase(h.Path("PCBOARD.SYS"));
       },
       ReadDropFile, "zelkvon: cannot open board file {dir}/PCBOARD.DAT: No such file"},
      {"user file",
       [](DoorHarness& h) {
         dropfiles::WritePcboard(h, dropfiles::PcboardRecord());
         std::remove(h.Path("USERS").c_str());
         door.dropFilePath = UCase(h.Path("PCBOARD.SYS"));
       },
       ReadDropFile, "zelkvon: cannot open user file {dir}/USERS: No such file"},
      {"error log, after the report's own line",
       [](DoorHarness& h) { ASSERT_EQ(mkdir(h.Path("JAMBIK.ERR").c_str(), 0755), 0); },
       [] { RaiseError(kFileNotFound); },
       "zelkvon: File not found (error 53)\nzelkvon: cannot append to error log "
       "{dir}/JAMBIK.ERR: "},
  };
  for (const Role& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    c.prepare(h);
    ASSERT_TRUE(h.RunTrapped(c.step));
    EXPECT_EQ(h.exitStatus, kExitRunTimeError);
    EXPECT_EQ(h.notice.rfind(Expand(c.said, h), 0), 0u) << h.notice;
  }
}

}  // namespace
