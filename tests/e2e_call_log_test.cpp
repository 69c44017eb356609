// The call log a sysop reads: one dated line in ZELKVON.LOG for a call's
// start and end and for each error with what failed, the same lines in the
// machine's syslog (here a socket the test listens on), and never a control
// byte from a name or a file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/syslog_catcher.h"

namespace {

std::vector<std::string> LogLines(const ScratchDir& files) {
  std::vector<std::string> lines;
  const std::string text = files.ReadFile("ZELKVON.LOG");
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Every line: the date and time, then the node and (once known) the caller.
const std::regex kStamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node .*)");

struct CallLogDoor {
  CallLogDoor() {
    CopyDisplayFiles(files);
    std::vector<std::string> lines = ScratchDir::DoorSysLines();
    lines[9] = "JOHN\x1b[2JSMITH";  // a board that let a caller put an escape in the name
    files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(lines));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
  }
  std::string Dir() const { return files.Path("").substr(0, files.Path("").size() - 1); }

  ScratchDir files;
  std::string config;
  SyslogCatcher syslog{files.Path("syslog")};
};

TEST(CallLog, ACallsStartAndEndInTheLogAndInSyslog) {
  CallLogDoor door;
  PtyDoor::Options options = PtyDoor::For(door.files.Path(""), door.config);
  options.wrapper = door.syslog.Wrap();
  PtyDoor run(options);
  ASSERT_EQ(PlayAHandAndQuit(run), "");
  ASSERT_EQ(run.WaitExit(20), kExitCallEnded);

  const std::vector<std::string> lines = LogLines(door.files);
  ASSERT_EQ(lines.size(), 2u) << door.files.ReadFile("ZELKVON.LOG");
  const std::string who = "node " + ScratchDir::DoorSysLines()[3] + " (" + door.Dir() +
                          "/ZELKVON.CFG), caller JOHN?[2JSMITH: ";
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, kStamp)) << line;
    EXPECT_NE(line.find(who), std::string::npos) << line;
  }
  EXPECT_TRUE(std::regex_search(lines[0], std::regex("call begins on COM1, the terminal /dev/pts/"
                                                     "[0-9]+, charset cp437, [0-9]+ minutes$")))
      << lines[0];
  EXPECT_TRUE(std::regex_search(lines[1], std::regex("call ends: the caller quit; [0-9]+ minutes "
                                                     "left, cash (190|200|210), place 1 on the "
                                                     "list$")))
      << lines[1];
  // The same lines reach syslog as zelkvon, without the log's own date.
  for (const std::string& line : lines) {
    EXPECT_TRUE(
        door.syslog.WaitFor("zelkvon[" + std::to_string(run.pid()) + "]: " + line.substr(20)))
        << door.syslog.All();
  }
}

// Under inetd the door's standard error is the caller's socket: what
// failed is still in the log, beside the error log's line as it always was.
TEST(CallLog, AnErrorWithWhatFailed) {
  CallLogDoor door;
  door.config = door.files.WriteConfig(door.Dir() + "/node9/DOOR.SYS");
  Invocation call;
  call.argv = door.syslog.Wrap();
  call.argv.push_back(DoorBinary());
  call.argv.push_back(door.config);
  call.dir = door.Dir();
  const CommandRun run = RunCommand(call);
  EXPECT_EQ(run.status, kExitRunTimeError) << run.err;
  const std::vector<std::string> lines = LogLines(door.files);
  ASSERT_EQ(lines.size(), 1u) << door.files.ReadFile("ZELKVON.LOG");
  const std::string said =
      "node " + door.Dir() +
      "/ZELKVON.CFG: run-time error 53 (File not found): cannot open drop file " + door.Dir() +
      "/node9/DOOR.SYS: No such file or directory";
  EXPECT_TRUE(std::regex_match(lines[0], kStamp)) << lines[0];
  EXPECT_EQ(lines[0].substr(20), said);
  EXPECT_TRUE(door.syslog.WaitFor(said)) << door.syslog.All();
  EXPECT_NE(door.files.ReadFile("JAMBIK.ERR").find("Jambik: ERROR #  53  in Line 0  ON "),
            std::string::npos);
}

// A settings file the door cannot take: logged with its file, line and key.
TEST(CallLog, ASettingsError) {
  CallLogDoor door;
  door.files.WriteFile("zelkvon.ini", "charset = latin1\n");
  const CommandRun run = RunDoor({door.config}, door.Dir());
  EXPECT_EQ(run.status, kExitConfigurationError);
  const std::vector<std::string> lines = LogLines(door.files);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(20), "node " + door.Dir() +
                                     "/ZELKVON.CFG: settings error: " + door.Dir() +
                                     "/zelkvon.ini:1: charset: \"latin1\" is not "
                                     "cp437, utf8 or auto");
}

}  // namespace
