// The built door under the faults a board meets: the caller's line hanging
// up at each kind of wait, the hang-up signals, a file-size limit while files
// are rewritten, and a door directory the door may not write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/attacker.h"
#include "tests/support/door_harness.h"
#include "tests/support/fault_support.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/text.h"

namespace {

// A case's name names its test.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& run) {
  return run.param.name;
}
template <typename Case>
void PrintCase(const Case& c, std::ostream* out) {
  *out << c.name;
}

constexpr const char* kMenuEnd = "uit Game: ";
// The door reaches its menu after the cursor query and the splash, two
// timed waits of its own.
constexpr double kToMenu = 25;

// A door directory with the door's display files and the standard caller,
// on COM1 or at the board's keyboard.
struct Scratch {
  explicit Scratch(bool remote = true) {
    CopyDisplayFiles(files);
    std::vector<std::string> lines = ScratchDir::DoorSysLines();
    if (!remote) lines[0] = "COM0:";
    files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(lines));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
  }
  // The sysop watches on a terminal of the door's own in every run.
  PtyDoor::Options Options(PtyDoor::Line line) const {
    PtyDoor::Options options = PtyDoor::For(files.Path(""), config, line);
    options.sysopTerminal = true;
    return options;
  }
  std::string Dir() const { return files.Path(""); }

  ScratchDir files;  // for its scratch directory and fixtures
  std::string config;
};

std::string Listing(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

// The end through the carrier-lost path: status 0, "Carrier lost ..." on the
// sysop's screen and no farewell, DOOR.SYS given back with the time left,
// the sysop's terminal as the door found it, and nothing of the door's still
// running.
void ExpectCarrierLostEnd(PtyDoor& run, DoorScreens& screens, const Scratch& door,
                          const SlaveSide& sysop) {
  const pid_t pid = run.pid();
  ASSERT_EQ(run.WaitExit(15), 0);
  screens.Drain();
  EXPECT_TRUE(screens.SysopRowHas(10, "Carrier lost ... Loading Test Board"))
      << screens.SysopDump();
  EXPECT_FALSE(screens.SysopShows("Thank you for using", 0)) << screens.SysopDump();

  const std::vector<std::string> back = CrLfLines(door.files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[9], "JOHN SMITH");
  // 60 minutes at the start, less the minute the clock may have turned.
  EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
  EXPECT_FALSE(door.files.Exists("JAMBIK.ERR")) << door.files.ReadFile("JAMBIK.ERR");

  EXPECT_EQ(sysop.Settings(), TermiosText(FreshPtyTermios()));
  EXPECT_EQ(ProcessesOf(pid), std::vector<pid_t>{});
}

// ---- The caller's line hangs up -------------------------------------------

struct HangUpCase {
  const char* name;
  // Sets up the directory and the run before the door starts.
  void (*prepare)(Scratch& door, PtyDoor::Options& options);
  // Brings the door to the wait at which the line drops.
  bool (*reach)(PtyDoor& run);
};

void Nothing(Scratch&, PtyDoor::Options&) {}

bool AtTheMenu(PtyDoor& run) { return run.WaitFor(kMenuEnd, kToMenu); }

// A shell for the sysop that starts a long child and says when it runs; it
// writes its own and the child's process numbers beside the door.
void WriteShell(Scratch& door, PtyDoor::Options& options, bool ignoreHangUp) {
  const std::string dir = door.Dir();
  std::string script = "#!/bin/sh\n";
  if (ignoreHangUp) script += "trap '' HUP\n";
  script += "echo $$ > '" + dir + "shell.pid'\n";
  script += "sleep 600 &\n";
  script += "echo $! > '" + dir + "sleep.pid'\n";
  script += "echo shell-ready\n";
  script += "wait\n";
  door.files.WriteFile("shell.sh", script);
  chmod(door.files.Path("shell.sh").c_str(), 0755);
  options.env.push_back("SHELL=" + door.files.Path("shell.sh"));
}

bool InTheShell(PtyDoor& run) {
  if (!AtTheMenu(run)) return false;
  run.SendSysop(term::kF5);
  return run.WaitForSysop("shell-ready", 10);
}

const HangUpCase kHangUps[] = {
    {"CursorQuery", [](Scratch&, PtyDoor::Options& options) { options.answerCursorQuery = false; },
     [](PtyDoor& run) { return run.WaitFor("\x1b[6n", 10); }},
    // The version is the splash's last text before its 5-second wait.
    {"Splash", Nothing,
     [](PtyDoor& run) {
       return run.WaitFor(" v1.0", kToMenu) && run.received().find(kMenuEnd) == std::string::npos;
     }},
    {"DisplayFileMidPage",
     [](Scratch& door, PtyDoor::Options&) {
       std::string text;
       for (int line = 1; line <= 50; ++line) {
         text += "Instructions, line " + std::to_string(line) + "\r\n";
       }
       door.files.WriteFile("INST.ANS", text);
       door.files.WriteFile("INST.ASC", text);
     },
     [](PtyDoor& run) {
       if (!AtTheMenu(run)) return false;
       run.Send("i");
       // The first page holds 21 lines.
       return run.WaitFor("to Continue or", 15) &&
              run.received().find("line 21\r\n") != std::string::npos &&
              run.received().find("line 22\r\n") == std::string::npos;
     }},
    {"WagerPrompt", Nothing,
     [](PtyDoor& run) {
       if (!AtTheMenu(run)) return false;
       run.Send("b");
       return run.WaitFor("Amount of Wager:");
     }},
    {"Chat", Nothing,
     [](PtyDoor& run) {
       if (!AtTheMenu(run)) return false;
       run.SendSysop(term::kF10);
       return run.WaitFor("Sysop CHAT active at ");
     }},
    {"Shell", [](Scratch& door, PtyDoor::Options& options) { WriteShell(door, options, false); },
     InTheShell},
    // The shell's group is ended even when it shrugs off the hang-up.
    {"ShellIgnoringHangUp",
     [](Scratch& door, PtyDoor::Options& options) { WriteShell(door, options, true); }, InTheShell},
};

void PrintTo(const HangUpCase& c, std::ostream* out) { PrintCase(c, out); }

class LineHangsUp : public ::testing::TestWithParam<HangUpCase> {};

// Whatever a failed run left of the sysop's shell goes with the test.
struct ShellGroupGuard {
  const Scratch& door;
  ~ShellGroupGuard() {
    if (const pid_t shell = PidInFile(door.files.Path("shell.pid")); shell > 0) {
      kill(-shell, SIGKILL);
    }
  }
};

TEST_P(LineHangsUp, TheDoorEndsThroughTheCarrierLostPath) {
  Scratch door;
  ShellGroupGuard guard{door};
  PtyDoor::Options options = door.Options(PtyDoor::Line::kCom1Device);
  GetParam().prepare(door, options);
  PtyDoor run(options);
  SlaveSide sysop(run.SysopFd());
  DoorScreens screens(run);
  ASSERT_TRUE(GetParam().reach(run)) << "door " << ProcessState(run.pid()) << "\n"
                                     << run.received() << "\n---\n"
                                     << run.sysopReceived() << "\n---\n"
                                     << Listing(Entries(door.Dir()));

  // Once the caller's side is closed the system answers nothing more about
  // the line, on any descriptor: its settings are checked where it stays up.
  run.HangUp();
  ExpectCarrierLostEnd(run, screens, door, sysop);

  // The sysop's shell and the child it started are gone with the door.
  if (const pid_t shell = PidInFile(door.files.Path("shell.pid")); shell > 0) {
    const pid_t child = PidInFile(door.files.Path("sleep.pid"));
    ASSERT_GT(child, 0);
    EXPECT_FALSE(Running(shell));
    EXPECT_FALSE(Running(child));
    EXPECT_EQ(ProcessesOf(shell), std::vector<pid_t>{});
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEndFaults, LineHangsUp, ::testing::ValuesIn(kHangUps),
                         CaseName<HangUpCase>);

// ---- SIGHUP and SIGTERM ------------------------------------------------------

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) { PrintCase(c, out); }

class HangUpSignal : public ::testing::TestWithParam<SignalCase> {};

// The line stays up here, so it shows what the caller got and the settings
// the door gave the line back with.
TEST_P(HangUpSignal, AtTheMenuEndsThroughTheCarrierLostPath) {
  Scratch door;
  PtyDoor run(door.Options(PtyDoor::Line::kCom1Device));
  SlaveSide line(run.LineFd());
  SlaveSide sysop(run.SysopFd());
  DoorScreens screens(run);
  ASSERT_TRUE(AtTheMenu(run)) << run.received();
  // The door holds the line in its own mode meanwhile.
  ASSERT_NE(line.Settings(), TermiosText(FreshPtyTermios()));

  const size_t before = run.received().size();
  run.Kill(GetParam().signal);
  ExpectCarrierLostEnd(run, screens, door, sysop);
  EXPECT_EQ(run.received().find("Thank you for using", before), std::string::npos);
  EXPECT_EQ(line.Settings(), TermiosText(FreshPtyTermios()));
}

INSTANTIATE_TEST_SUITE_P(EndToEndFaults, HangUpSignal,
                         ::testing::Values(SignalCase{"Sighup", SIGHUP},
                                           SignalCase{"Sigterm", SIGTERM}),
                         CaseName<SignalCase>);

// ---- Files that cannot be written ---------------------------------------------

const std::string kOldList = "ZELKVON.BLT\r\n 500 ,ANN SMITH\r\n" + [] {
  std::string rest;
  for (int i = 2; i <= 10; ++i) rest += " 0 ,NO NAME\r\n";
  return rest;
}();

// A score list and bulletins from earlier calls.
void WriteOldScores(const Scratch& door) {
  door.files.WriteFile("ZELKVON.BUL", kOldList);
  door.files.WriteFile("ZELKVON.BLT", "the plain bulletin of earlier calls\r\n");
  door.files.WriteFile("ZELKVONG.BLT", "\x1b[1;37;40mthe colour bulletin of earlier calls\r\n");
}

std::map<std::string, std::string> Contents(const Scratch& door,
                                            const std::vector<std::string>& names) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : names) contents[name] = door.files.ReadFile(name);
  return contents;
}

void ExpectUnchanged(const Scratch& door, const std::map<std::string, std::string>& before) {
  for (const auto& [name, content] : before) {
    EXPECT_EQ(door.files.ReadFile(name), content) << name;
  }
}

struct WriteFaultCase {
  const char* name;
  bool scores;  // the caller quits, so the score list and bulletins are rewritten
};

void PrintTo(const WriteFaultCase& c, std::ostream* out) { PrintCase(c, out); }

const WriteFaultCase kWriteFaults[] = {{"DropFile", false}, {"ScoreListAndBulletins", true}};

std::vector<std::string> KeptFiles(const WriteFaultCase& c) {
  std::vector<std::string> kept = {"DOOR.SYS"};
  if (c.scores) kept.insert(kept.end(), {"ZELKVON.BUL", "ZELKVON.BLT", "ZELKVONG.BLT"});
  return kept;
}

// Ends the call at the menu so that the file of the case is written: the
// caller quits (the list first), or the board ends the node (the drop file).
void EndTheCall(PtyDoor& run, const WriteFaultCase& c, bool local) {
  if (!c.scores) {
    run.Kill(SIGTERM);
  } else if (local) {
    run.SendSysop("q");
  } else {
    run.Send("q");
  }
}

class FileSizeLimit : public ::testing::TestWithParam<WriteFaultCase> {};

// The log line (about 60 bytes) fits below the limit; the drop file (over
// 400) and the list and its bulletins (over 140 each) do not.
constexpr long kLimit = 128;

TEST_P(FileSizeLimit, LeavesThePreviousFilesWholeAndLogsTheError) {
  Scratch door;
  if (GetParam().scores) WriteOldScores(door);
  const auto before = Contents(door, KeptFiles(GetParam()));
  const std::set<std::string> names = Entries(door.Dir());
  PtyDoor::Options options = door.Options(PtyDoor::Line::kCom1Device);
  options.fileSizeLimit = kLimit;
  PtyDoor run(options);
  DoorScreens screens(run);
  ASSERT_TRUE(AtTheMenu(run)) << run.received();

  EndTheCall(run, GetParam(), false);
  ASSERT_EQ(run.WaitExit(15), kExitRunTimeError);
  screens.Drain();
  EXPECT_TRUE(screens.SysopShows("Device I/O Error", 0)) << screens.SysopDump();
  ExpectUnchanged(door, before);
  const std::vector<std::string> log = CrLfLines(door.files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u) << door.files.ReadFile("JAMBIK.ERR");
  EXPECT_TRUE(IsErrorReportLine(log[0], 57)) << log[0];

  // Nothing beside them: no replacement left half-written. The list's lock
  // file is the door's own (taken at start-up to make sure it can be) and
  // stays, and so does the node's lock beside the configuration.
  std::set<std::string> expected = names;
  expected.insert("JAMBIK.ERR");
  expected.insert("ZELKVON.LCK");
  expected.insert("ZELKVON.CFG.LCK");
  expected.insert("ZELKVON.LOG");
  EXPECT_EQ(Listing(Entries(door.Dir())), Listing(expected));
}

INSTANTIATE_TEST_SUITE_P(EndToEndFaults, FileSizeLimit, ::testing::ValuesIn(kWriteFaults),
                         CaseName<WriteFaultCase>);

// The door's directory without write permission for the door's user, until
// the test ends. As root, permission bits bind only the unprivileged door.
class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(std::string dir) : dir_(std::move(dir)) { chmod(dir_.c_str(), 0555); }
  ~ReadOnlyDirectory() { chmod(dir_.c_str(), 0700); }
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

 private:
  std::string dir_;
};

struct ReadOnlyCase {
  WriteFaultCase write;
  bool logWritable;  // an error log is there and may be appended to
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
  *out << c.write.name << (c.logWritable ? ", the log writable" : ", no log");
}

class UnwritableDirectory : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(UnwritableDirectory, ShowsTheErrorEndsAndWritesNothingHalf) {
  const ReadOnlyCase& c = GetParam();
  Scratch door(false);  // local: no device for the unprivileged door to open
  const std::string oldLog = "Jambik: ERROR #  53  in Line 0  ON 12-21-1994 AT 17:01:02\r\n";
  if (c.write.scores) {
    WriteOldScores(door);
    door.files.WriteFile("ZELKVON.LCK", "");  // left by an earlier call
  }
  if (c.logWritable) door.files.WriteFile("JAMBIK.ERR", oldLog);
  for (const std::string& name : Entries(door.Dir())) chmod(door.files.Path(name).c_str(), 0644);
  if (c.logWritable) chmod(door.files.Path("JAMBIK.ERR").c_str(), 0666);
  // The lock file left by an earlier call is the door's user's own: a
  // record lock needs it open for writing.
  if (c.write.scores && RunningAsRoot()) {
    ASSERT_EQ(chown(door.files.Path("ZELKVON.LCK").c_str(), 65534, 65534), 0);
  }
  const auto before = Contents(door, KeptFiles(c.write));
  const std::set<std::string> names = Entries(door.Dir());
  ReadOnlyDirectory readOnly(door.Dir());

  PtyDoor::Options options = door.Options(PtyDoor::Line::kNone);
  options.unprivileged = true;
  PtyDoor run(options);
  DoorScreens screens(run);

  // Found at start-up, before the caller sees the game: a call whose end
  // could not be written is never begun. The error report pauses 2
  // seconds; a report that failed in turn must not start over.
  ASSERT_EQ(run.WaitExit(8), kExitRunTimeError);
  screens.Drain();
  EXPECT_TRUE(screens.SysopShows("Permission denied", 0)) << screens.SysopDump();
  EXPECT_FALSE(screens.SysopShows("uit Game:", 0)) << screens.SysopDump();
  // Without a lock file the door cannot make one; with one, it cannot
  // replace the list beside it.
  EXPECT_TRUE(screens.SysopShows(c.write.scores ? "zelkvon: cannot write score list " + door.Dir()
                                                : "zelkvon: cannot lock lock file " + door.Dir(),
                                 0))
      << screens.SysopDump();
  ExpectUnchanged(door, before);
  if (c.logWritable) {
    const std::vector<std::string> log = CrLfLines(door.files.ReadFile("JAMBIK.ERR"));
    ASSERT_EQ(log.size(), 2u) << door.files.ReadFile("JAMBIK.ERR");
    EXPECT_EQ(log[0] + "\r\n", oldLog);
    EXPECT_TRUE(IsErrorReportLine(log[1], 70)) << log[1];
  }
  EXPECT_EQ(Listing(Entries(door.Dir())), Listing(names));
}

INSTANTIATE_TEST_SUITE_P(EndToEndFaults, UnwritableDirectory,
                         ::testing::Values(ReadOnlyCase{{"DropFile", false}, true},
                                           ReadOnlyCase{{"DropFile", false}, false},
                                           ReadOnlyCase{{"ScoreListAndBulletins", true}, true},
                                           ReadOnlyCase{{"ScoreListAndBulletins", true}, false}),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& run) {
                           return std::string(run.param.write.name) +
                                  (run.param.logWritable ? "WithLog" : "NoLog");
                         });

}  // namespace
