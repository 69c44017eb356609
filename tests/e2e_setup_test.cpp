// The built door as a new sysop meets it: each setup mistake says which file
// and what went wrong on standard error (the door has no terminal of its
// own here), logs the line it always logged, and exits with a status the
// board can tell from a call that ended well.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/fault_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/socket_place.h"
#include "tests/support/term_model.h"
#include "tests/support/text.h"

namespace {

// A door directory the unprivileged door may use: itself and its files
// open to everyone, the standard caller's DOOR.SYS at the board's keyboard.
struct Node {
  Node() {
    chmod(Dir().c_str(), 0777);
    std::vector<std::string> lines = ScratchDir::DoorSysLines();
    lines[0] = "COM0:";
    WriteOpen("DOOR.SYS", ScratchDir::JoinLines(lines));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
    chmod(config.c_str(), 0666);
  }
  ~Node() {
    // Whatever a case closed, the scratch directory must go.
    chmod(Dir().c_str(), 0777);
    chmod(files.Path("node").c_str(), 0777);
  }
  std::string Dir() const { return files.Path("").substr(0, files.Path("").size() - 1); }
  void WriteOpen(const std::string& name, const std::string& content) const {
    files.WriteFile(name, content);
    chmod(files.Path(name).c_str(), 0666);
  }

  ScratchDir files;
  std::string config;
};

struct Case {
  const char* name;
  // Breaks the node; returns the door's arguments.
  std::function<std::vector<std::string>(Node&)> breakIt;
  bool unprivileged;  // permission bits must bind the door
  std::string said;   // begins a line of standard error; "{dir}" is the door directory
  int loggedError;    // the error log's new line, 0 for none
  int status;
};

std::vector<std::string> Normal(Node& node) { return {node.config}; }

const Case kCases[] = {
    {"MissingConfiguration",
     [](Node& node) { return std::vector<std::string>{node.Dir() + "/NODE7.CFG"}; }, false,
     "zelkvon: cannot open configuration file {dir}/NODE7.CFG: No such file or directory", 53,
     kExitRunTimeError},
    {"MissingDropFile",
     [](Node& node) {
       node.config = node.files.WriteConfig(node.Dir() + "/node/DOOR.SYS");
       mkdir(node.files.Path("node").c_str(), 0777);
       return Normal(node);
     },
     false, "zelkvon: cannot open drop file {dir}/node/DOOR.SYS: No such file or directory", 53,
     kExitRunTimeError},
    {"UnreadableDropFile",
     [](Node& node) {
       chmod(node.files.Path("DOOR.SYS").c_str(), 0200);
       return Normal(node);
     },
     true, "zelkvon: cannot open drop file {dir}/DOOR.SYS: Permission denied", 70,
     kExitRunTimeError},
    {"ShortDropFile",
     [](Node& node) {
       std::vector<std::string> lines = ScratchDir::DoorSysLines();
       lines.resize(30);
       node.WriteOpen("DOOR.SYS", ScratchDir::JoinLines(lines));
       return Normal(node);
     },
     false, "zelkvon: cannot read drop file {dir}/DOOR.SYS: it ends after line 30", 62,
     kExitRunTimeError},
    // Too short for any reader to start on: the foreseen message, no log.
    {"TinyDropFile",
     [](Node& node) {
       node.WriteOpen("DOOR.SYS", "COM1:\r\n");
       return Normal(node);
     },
     false, "zelkvon: cannot read drop file {dir}/DOOR.SYS: too short to be one", 0,
     kExitRunTimeError},
    {"UnknownFormat",
     [](Node& node) {
       node.config = node.files.WriteConfig(node.Dir() + "/DROP.TXT");
       return Normal(node);
     },
     false,
     "zelkvon: configuration file {dir}/ZELKVON.CFG, line 1: {dir}/DROP.TXT is not a "
     "PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or DORINFOx.DEF name",
     0, kExitConfigurationError},
    // The log is there and may be appended to; the directory takes no new file.
    {"UnwritableDirectory",
     [](Node& node) {
       node.WriteOpen("JAMBIK.ERR", "");
       chmod(node.Dir().c_str(), 0555);
       return Normal(node);
     },
     true, "zelkvon: cannot lock lock file {dir}/ZELKVON.LCK: Permission denied", 70,
     kExitRunTimeError},
    // The board's node directory and its file both closed to the door.
    {"UnwritableDropFile",
     [](Node& node) {
       mkdir(node.files.Path("node").c_str(), 0777);
       std::vector<std::string> lines = ScratchDir::DoorSysLines();
       lines[0] = "COM0:";
       node.files.WriteFile("node/DOOR.SYS", ScratchDir::JoinLines(lines));
       chmod(node.files.Path("node/DOOR.SYS").c_str(), 0444);
       chmod(node.files.Path("node").c_str(), 0555);
       node.config = node.files.WriteConfig(node.Dir() + "/node/DOOR.SYS");
       return Normal(node);
     },
     true, "zelkvon: cannot write drop file {dir}/node/DOOR.SYS: Permission denied", 70,
     kExitRunTimeError},
    // A remote caller on a port whose device is not there.
    {"MissingPortDevice",
     [](Node& node) {
       node.WriteOpen("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
       return std::vector<std::string>{"ZELKVON_COM1=/dev/zelkvon-no-such-port", node.config};
     },
     false,
     "zelkvon: cannot open caller's line /dev/zelkvon-no-such-port: No such file or directory", 68,
     kExitRunTimeError},
    // A port named at a file of the sysop's: nothing is written into it.
    {"PortIsARegularFile",
     [](Node& node) {
       node.WriteOpen("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
       node.WriteOpen("SYSOP.DAT", "IMPORTANT SYSOP DATA\r\n");
       return std::vector<std::string>{"ZELKVON_COM1=" + node.files.Path("SYSOP.DAT"), node.config};
     },
     false, "zelkvon: cannot open caller's line {dir}/SYSOP.DAT: not a terminal device", 68,
     kExitRunTimeError},
    {"BadOption", [](Node&) { return std::vector<std::string>{"--colour"}; }, false,
     "zelkvon: unknown option --colour", 0, kExitConfigurationError},
    {"NoArgument", [](Node&) { return std::vector<std::string>{}; }, false,
     "zelkvon: no configuration file given", 0, kExitConfigurationError},
};

std::string Expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SetupMistake : public ::testing::TestWithParam<Case> {};

TEST_P(SetupMistake, SaysWhichFileLogsAsBeforeAndExitsWithItsStatus) {
  const Case& c = GetParam();
  Node node;
  const std::vector<std::string> args = c.breakIt(node);
  const std::string dropFile = node.files.ReadFile("DOOR.SYS");

  // Leading NAME=value words are the door's environment.
  Invocation invocation;
  invocation.argv = {DoorBinary()};
  for (const std::string& arg : args) {
    (invocation.argv.size() == 1 && arg.rfind("ZELKVON_", 0) == 0 ? invocation.env
                                                                  : invocation.argv)
        .push_back(arg);
  }
  invocation.dir = node.Dir();
  invocation.unprivileged = c.unprivileged;
  const CommandRun run = RunCommand(invocation);
  EXPECT_EQ(run.status, c.status) << run.err;
  const std::string said = Expand(c.said, node.Dir());
  EXPECT_NE(("\n" + run.err).find("\n" + said), std::string::npos)
      << "expected: " << said << "\nstandard error: " << run.err;
  EXPECT_EQ(run.out, "");

  const std::vector<std::string> log = CrLfLines(node.files.ReadFile("JAMBIK.ERR"));
  if (c.loggedError == 0) {
    EXPECT_TRUE(log.empty()) << node.files.ReadFile("JAMBIK.ERR");
  } else {
    ASSERT_EQ(log.size(), 1u) << node.files.ReadFile("JAMBIK.ERR");
    EXPECT_TRUE(IsErrorReportLine(log[0], c.loggedError)) << log[0];
  }
  // Nothing of the call was begun, so the board's file is as it wrote it.
  EXPECT_EQ(node.files.ReadFile("DOOR.SYS"), dropFile);
  if (node.files.Exists("SYSOP.DAT")) {
    EXPECT_EQ(node.files.ReadFile("SYSOP.DAT"), "IMPORTANT SYSOP DATA\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupMistake, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// Under inetd one socket is the door's standard input, output and error:
// what the board's log would get must not go to the caller instead.
TEST(SetupMistakeOnOneSocket, TellsTheCallerNothingOfThePaths) {
  Node node;
  node.config = node.files.WriteConfig(node.Dir() + "/node/DOOR.SYS");
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  UseSocketPlace(geteuid());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (int fd = 0; fd < 3; ++fd) dup2(pair[1], fd);
    close(pair[0]);
    close(pair[1]);
    if (chdir(node.Dir().c_str()) != 0) _exit(127);
    setenv("ZELKVON_COM1", "stdio", 1);
    execl(DoorBinary().c_str(), DoorBinary().c_str(), node.config.c_str(), nullptr);
    _exit(127);
  }
  close(pair[1]);
  std::string heard;
  char buffer[512];
  for (ssize_t n; (n = read(pair[0], buffer, sizeof buffer)) > 0;) heard.append(buffer, n);
  close(pair[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitRunTimeError);
  EXPECT_EQ(heard.find("zelkvon:"), std::string::npos) << heard;
  // The board still finds the error in the log.
  const std::vector<std::string> log = CrLfLines(node.files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(IsErrorReportLine(log[0], 53)) << log[0];
}

}  // namespace

namespace {

// The lookup is blind to case, but what the sysop reads is the path as the
// configuration wrote it, and the name found beside it when its case
// differs: never the door's upper-case form, which names no directory.
TEST(PathsAsWritten, MessagesAndCheckShowTheConfigurationsSpelling) {
  Node node;
  node.WriteOpen("DOOR.SYS", "COM1:\r\n");  // too short to read
  node.config = node.files.WriteConfig(node.Dir() + "/door.sys");
  CommandRun run = RunDoor({node.config}, node.Dir());
  EXPECT_NE(run.err.find("zelkvon: cannot read drop file " + node.Dir() + "/door.sys (found as " +
                         node.Dir() + "/DOOR.SYS): too short to be one"),
            std::string::npos)
      << run.err;

  node.config = node.files.WriteConfig(node.Dir() + "/bbs/node1/DOOR.SYS");
  run = RunDoor({"--check", node.config}, node.Dir());
  EXPECT_NE(run.out.find("line 1, drop file: " + node.Dir() + "/bbs/node1/DOOR.SYS\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("FAIL  drop file " + node.Dir() + "/bbs/node1/DOOR.SYS: "),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("/BBS/NODE1"), std::string::npos) << run.out;
}

// The same on the sysop's screen: the "Error reading" line before that
// notice names the drop file as the configuration wrote it, and the name
// the lookup found.
TEST(PathsAsWritten, TheSysopsScreenShowsTheConfigurationsSpellingToo) {
  Node node;
  node.WriteOpen("DOOR.SYS", "COM1:\r\n");  // too short to read
  node.config = node.files.WriteConfig(node.Dir() + "/door.sys");
  PtyDoor::Options options = PtyDoor::For(node.Dir(), node.config, PtyDoor::Line::kNone);
  options.sysopTerminal = true;
  PtyDoor run(options);
  const std::string expected =
      "Error reading " + node.Dir() + "/door.sys (found as " + node.Dir() + "/DOOR.SYS)";
  TermModel sysop(25, 80);
  size_t fed = 0;
  // The caller's rows as one text, so a line wider than the screen reads whole.
  std::string screen;
  const auto shown = [&] {
    sysop.Feed(std::string_view(run.sysopReceived()).substr(fed));
    fed = run.sysopReceived().size();
    screen.clear();
    for (int row = 1; row <= 23; ++row) {
      for (int col = 1; col <= 80; ++col) screen += static_cast<char>(sysop.At(row, col).ch);
    }
    return screen.find(expected) != std::string::npos;
  };
  EXPECT_TRUE(run.WaitUntil(shown, 20)) << screen;
  EXPECT_EQ(run.WaitExit(20), kExitRunTimeError);
}

// A configuration saved by an editor that starts files with a UTF-8
// byte-order mark reads as if it had none.
TEST(PathsAsWritten, AConfigurationWithAByteOrderMarkReadsAsWithout) {
  Node node;
  node.files.WriteFile("ZELKVON.CFG",
                       "\xEF\xBB\xBF" + node.Dir() + "/DOOR.SYS\r\nBoard\r\nSam\r\nSysop\r\n");
  const CommandRun run = RunDoor({"--check", node.config}, node.Dir());
  EXPECT_NE(run.out.find("ok    line 1, drop file: " + node.Dir() + "/DOOR.SYS\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ok    drop file " + node.Dir() + "/DOOR.SYS: DOOR.SYS format"),
            std::string::npos)
      << run.out;
}

// A number a DOOR.SYS line holds that the door cannot: the line and the
// number in what the sysop reads, the error log's line as it always was.
TEST(PathsAsWritten, AnOverflowNamesTheFileAndTheLine) {
  Node node;
  std::vector<std::string> lines = ScratchDir::DoorSysLines();
  lines[0] = "COM0:";
  lines[18] = "86400";  // seconds where minutes are meant
  node.WriteOpen("DOOR.SYS", ScratchDir::JoinLines(lines));
  const CommandRun run = RunDoor({node.config}, node.Dir());
  EXPECT_EQ(run.status, kExitRunTimeError);
  EXPECT_NE(run.err.find("zelkvon: cannot read drop file " + node.Dir() +
                         "/DOOR.SYS: DOOR.SYS line 19: 86400 is past 32767"),
            std::string::npos)
      << run.err;
  EXPECT_NE(node.files.ReadFile("ZELKVON.LOG").find("DOOR.SYS line 19: 86400 is past 32767"),
            std::string::npos);
  const std::vector<std::string> log = CrLfLines(node.files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Jambik: ERROR #  6  in Line 0  ON ", 0), 0u) << log[0];
}

}  // namespace
