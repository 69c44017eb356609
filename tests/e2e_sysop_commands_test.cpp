// The sysop's commands on the built door: the usage and version, the check
// of a node before any caller plays, and the top-ten tools, which take the
// same lock as a call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bulletin/top_ten.h"
#include "game/zelkvon.h"
#include "platform/exit_status.h"
#include "platform/file_lock.h"
#include "tests/support/door_harness.h"
#include "tests/support/fault_support.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

namespace {

// Splits at LF only, so a CR stays at the end of its line; callers strip CRs first when the text
// comes from a CRLF file. A final newline adds no empty line: "a\nb\n" gives two lines, and ""
// gives none.
std::vector<std::string> LfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line of a check report about `item`, "" when there is none.
std::string LineAbout(const std::string& report, const std::string& item) {
  // The first line that holds the item anywhere wins, so callers pass enough of the text, such as
  // "port COM1: ", to single out one line.
  for (const std::string& line : LfLines(report)) {
    if (line.find(item) != std::string::npos) return line;
  }
  return "";
}

TEST(SysopCommands, HelpAndVersionPrintAndNeverReadAFile) {
  struct Row {
    const char* option;
    const char* begins;
  };
  for (const Row& row : {Row{"--help", "Usage: zelkvon CONFIG\n"}, Row{"-h", "Usage: zelkvon"},
                         Row{"--version", "Zelk Vondo v1.0\n"}}) {
    ScratchDir scratch;
    const CommandRun run = RunDoor({row.option}, scratch.Path(""));
    EXPECT_EQ(run.status, kExitCallEnded) << row.option;
    // rfind from position 0 can match only at the start, so a result of 0 means "begins with". The
    // same idiom tests line beginnings throughout these tests.
    EXPECT_EQ(run.out.rfind(row.begins, 0), 0u) << row.option << ": " << run.out;
    EXPECT_EQ(run.err, "") << row.option;
    EXPECT_FALSE(scratch.Exists("JAMBIK.ERR")) << row.option;
  }
}

// ---- zelkvon --check ---------------------------------------------------------

// A door directory with its display files and a caller's DOOR.SYS; open to
// the unprivileged door.
struct CheckedNode {
  explicit CheckedNode(const std::string& port = "COM0:") {
    chmod(files.Path("").c_str(), 0777);
    CopyDisplayFiles(files);
    std::vector<std::string> lines = ScratchDir::DoorSysLines();
    lines[0] = port;
    files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(lines));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
  }
  // A case may have set the directory to 0555. This body runs before the member files is
  // destroyed, so the directory is writable again by then.
  ~CheckedNode() { chmod(files.Path("").c_str(), 0777); }
  // Uses config as it stands at the time of the call, so a case may replace it, or rewrite
  // DOOR.SYS, between building the node and checking it. The command runs in the node's directory;
  // env adds the settings of one case.
  CommandRun Check(const std::vector<std::string>& env = {}, bool unprivileged = false) const {
    Invocation invocation;
    invocation.argv = {DoorBinary(), "--check", config};
    invocation.dir = files.Path("");
    invocation.env = env;
    invocation.unprivileged = unprivileged;
    return RunCommand(invocation);
  }

  ScratchDir files;
  std::string config;
};

TEST(CheckCommand, AGoodLocalNodeIsAllOkAndLeftAsItWas) {
  CheckedNode node;
  const std::string dropFile = node.files.ReadFile("DOOR.SYS");
  const CommandRun run = node.Check();
  EXPECT_EQ(run.status, kExitCallEnded) << run.out << run.err;
  const std::vector<std::string> lines = LfLines(run.out);
  // Asserted before the loop, which would pass without testing anything if the report were empty.
  ASSERT_GE(lines.size(), 10u) << run.out;
  // The three marks "ok", "warn" and "FAIL" are padded to six characters, so the spaces belong to
  // the prefix.
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("ok    ", 0), 0u) << line;
  // The fields as the call would read them.
  for (const char* expected :
       {"line 1, drop file: ", "line 2, board name: Test Board", "line 3, sysop's first name: Sam",
        "line 4, sysop's last name: Sysop", "DOOR.SYS format", "caller: JOHN SMITH", "node: 3",
        "ANSI graphics: yes", "port: COM0: (a local call", "can be written back",
        "display files: ZELKVON.ANS ZELKVON.ASC INST.ANS INST.ASC present",
        "not there yet: the first game's end creates it"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  const std::string time = LineAbout(run.out, "time left: ");
  // The minute may turn between writing the drop file and the check, so 59 is as good as 60.
  EXPECT_TRUE(time.find(": 60 minutes") != std::string::npos ||
              time.find(": 59 minutes") != std::string::npos)
      << time;
  // Path("") ends in a slash and the report names the directory without one, so the last character
  // is cut off.
  EXPECT_NE(LineAbout(run.out, "door directory " +
                                   node.files.Path("").substr(0, node.files.Path("").size() - 1)),
            "")
      << run.out;

  EXPECT_EQ(node.files.ReadFile("DOOR.SYS"), dropFile);
  EXPECT_FALSE(node.files.Exists("JAMBIK.ERR"));
  EXPECT_FALSE(node.files.Exists("ZELKVON.BUL"));
}

// A remote node's port is looked at, not opened: the caller's line hears
// nothing of a check.
TEST(CheckCommand, ARemoteNodesPortIsFoundWithoutOpeningTheLine) {
  // O_NONBLOCK lets the read at the end return at once when the line is silent, instead of hanging
  // the test. O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_CLOEXEC
  // keeps the master out of the door's process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname returns a buffer that a later call may overwrite, so the name is copied. The device
  // can be opened only after grantpt and unlockpt, hence the order.
  const std::string device = ptsname(master);
  CheckedNode node("COM1:");
  const CommandRun run = node.Check({"ZELKVON_COM1=" + device});
  EXPECT_EQ(run.status, kExitCallEnded) << run.out << run.err;
  EXPECT_EQ(LineAbout(run.out, "port COM1: "), "ok    port COM1: " + device + " can be opened")
      << run.out;
  char byte;
  // A silent line gives -1, or 0 at end of file; only a byte that the check really sent gives 1.
  EXPECT_LT(read(master, &byte, 1), 1) << "the check sent something on the line";
  close(master);
}

// One way to spoil a good node and the report line it must produce. The text {dir} in failLine
// stands for the node's directory, whose path is known only when the test runs.
struct BrokenNode {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // comes through the node.
  void (*breakIt)(CheckedNode& node);
  std::vector<std::string> env;
  // Set where the fault lies in permission bits, since these do not stop root from writing to a
  // directory.
  bool unprivileged;
  std::string failLine;  // begins the report's FAIL line
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenNode. Without it a failure would print the parameter as raw bytes.
void PrintTo(const BrokenNode& c, std::ostream* out) { *out << c.name; }

const BrokenNode kBroken[] = {
    {"ShortDropFile",
     [](CheckedNode& node) {
       std::vector<std::string> lines = ScratchDir::DoorSysLines();
       lines.resize(30);
       node.files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(lines));
     },
     {},
     false,
     "FAIL  drop file {dir}/DOOR.SYS: cannot read drop file {dir}/DOOR.SYS: it ends after line 30"},
    {"UnknownFormat",
     [](CheckedNode& node) { node.config = node.files.WriteConfig(node.files.Path("DROP.TXT")); },
     {},
     false,
     "FAIL  drop file "},
    {"MissingPortDevice",
     [](CheckedNode& node) {
       // Puts the standard lines back over the constructor's COM0:, so the node is remote on COM1
       // and the device named in the environment is looked up.
       node.files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
     },
     {"ZELKVON_COM1=/dev/zelkvon-no-such-port"},
     false,
     "FAIL  port COM1: /dev/zelkvon-no-such-port: No such file or directory"},
    {"UnwritableDirectory",
     [](CheckedNode& node) { chmod(node.files.Path("").c_str(), 0555); },
     {},
     true,
     "FAIL  door directory {dir}: cannot lock lock file {dir}/ZELKVON.LCK: Permission denied"},
};

class CheckBrokenNode : public ::testing::TestWithParam<BrokenNode> {};

TEST_P(CheckBrokenNode, NamesTheProblemFailsAndTouchesNothing) {
  const BrokenNode& c = GetParam();
  CheckedNode node;
  // Must come before the drop file is read below: what has to stay unchanged is the file as the
  // case left it, not the good one.
  c.breakIt(node);
  const std::string dropFile = node.files.ReadFile("DOOR.SYS");
  const CommandRun run = node.Check(c.env, c.unprivileged);
  EXPECT_EQ(run.status, kExitRunTimeError) << run.out << run.err;
  std::string expected = c.failLine;
  const std::string dir = node.files.Path("").substr(0, node.files.Path("").size() - 1);
  // One row may hold {dir} more than once; the short drop file's line has it twice. Each pass
  // replaces one, five characters long, until none is left.
  for (size_t at; (at = expected.find("{dir}")) != std::string::npos;) expected.replace(at, 5, dir);
  // The newline put before both strings ties the match to the start of a line and lets the
  // report's first line match too. failLine may be just a beginning, as in "FAIL  drop file ".
  EXPECT_NE(("\n" + run.out).find("\n" + expected), std::string::npos)
      << "expected: " << expected << "\n"
      << run.out;
  EXPECT_EQ(node.files.ReadFile("DOOR.SYS"), dropFile);
  EXPECT_FALSE(node.files.Exists("JAMBIK.ERR")) << "a check logs nothing";
}

// The generator makes each row's name part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Nodes, CheckBrokenNode, ::testing::ValuesIn(kBroken),
                         [](const auto& run) { return std::string(run.param.name); });

TEST(CheckCommand, MissingDisplayFilesWarnWithoutFailing) {
  CheckedNode node;
  std::remove(node.files.Path("INST.ASC").c_str());
  const CommandRun run = node.Check();
  EXPECT_EQ(run.status, kExitCallEnded) << run.out;
  EXPECT_EQ(LineAbout(run.out, "display files").rfind("warn  display files: INST.ASC missing", 0),
            0u)
      << run.out;
}

// A list a game's end would keep aside: said, not failed, and left as it is
// (the check changes nothing).
TEST(CheckCommand, ADamagedScoreListWarnsAndIsLeftAlone) {
  // Each list fails at a different point: five bytes in all, then a heading with one entry where
  // ten belong, then the right number of lines under an empty heading.
  const struct {
    const char* name;
    std::string list;
  } cases[] = {
      {"under ten bytes", "short"},
      {"too short for its lines", "ZELKVON.BLT\r\n 9 ,ANN\r\n"},
      {"an empty first line",
       [] {
         std::string list = "\r\n";
         for (int i = 1; i <= 10; ++i) list += " 0 ,NO NAME\r\n";
         return list;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CheckedNode node;
    node.files.WriteFile("ZELKVON.BUL", c.list);
    const CommandRun run = node.Check();
    EXPECT_EQ(run.status, kExitCallEnded) << run.out;
    EXPECT_EQ(LineAbout(run.out, "score list").rfind("warn  score list ", 0), 0u) << run.out;
    EXPECT_NE(LineAbout(run.out, "score list").find("keeps it aside"), std::string::npos)
        << run.out;
    // Both halves matter: the list keeps its bytes, and no .BAD copy appears, because setting the
    // list aside is left to a game's end.
    EXPECT_EQ(node.files.ReadFile("ZELKVON.BUL"), c.list);
    EXPECT_FALSE(node.files.Exists("ZELKVON.BUL.BAD"));
  }
}

// ---- zelkvon --scores and --reset-scores ---------------------------------------

// A door directory whose list and bulletins the door itself wrote.
struct ScoredDoor {
  // Fills the list through UpdateTopTen in the test's own process, one caller at a time, so the
  // list and its bulletins come from the door's code rather than from text typed here.
  ScoredDoor() {
    SetDoorIdentity();
    for (const auto& [name, score] :
         {std::pair<const char*, double>{"ANN SMITH", 500},
          {"BOB JONES", 250.5},
          {"A CALLER WITH A NAME SO LONG THAT ITS SCORE GOES BELOW IT", 120}}) {
      door.userName = name;
      // score is const through the binding, so the call gets a variable of its own that can be
      // changed.
      double cash = score;
      EXPECT_FALSE(files.Run([&] { UpdateTopTen(cash); }));
    }
  }
  std::string Dir() const { return files.Path("").substr(0, files.Path("").size() - 1); }

  DoorHarness files;
};

TEST(ScoresCommand, PrintsTheListAsThePlainBulletinShowsIt) {
  ScoredDoor scored;
  // Started from "/", so the list can be found only through the directory argument. The reset test
  // below gives no argument and relies on the working directory instead.
  const CommandRun run = RunDoor({"--scores", scored.Dir()}, "/");
  EXPECT_EQ(run.status, kExitCallEnded) << run.err;
  const std::vector<std::string> shown = LfLines(run.out);
  const std::vector<std::string> bulletin = LfLines([&] {
    std::string text = scored.files.ReadFile("ZELKVON.BLT");
    // The bulletin's lines end in CRLF and the listing's in LF; with the CRs gone the two can be
    // compared line by line.
    for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
    return text;
  }());
  ASSERT_EQ(shown.size(), bulletin.size()) << run.out;
  for (size_t i = 0; i < shown.size(); ++i) {
    // The second line tells when the list was written, by its file's time.
    if (i == 1) {
      EXPECT_NE(shown[i].find("Last updated on "), std::string::npos) << shown[i];
      // The times may differ, so only the width is compared, which still shows that the line is
      // laid out alike.
      EXPECT_EQ(shown[i].size(), bulletin[i].size()) << shown[i];
      continue;
    }
    EXPECT_EQ(shown[i], bulletin[i]) << "line " << i + 1;
  }
}

TEST(ScoresCommand, ResetEmptiesTheListUnderTheNameTheListGives) {
  ScoredDoor scored;
  std::string list = scored.files.ReadFile("ZELKVON.BUL");
  // Replaces the heading up to the first CRLF and leaves the entries alone. The heading names the
  // plain bulletin, so the reset must now write BULLETIN.BLT and BULLETIG.BLT and keep this
  // heading in the new list.
  list.replace(0, list.find("\r\n"), "BULLETIN.BLT");
  scored.files.WriteFile("ZELKVON.BUL", list);

  const CommandRun run = RunDoor({"--reset-scores"}, scored.Dir());
  EXPECT_EQ(run.status, kExitCallEnded) << run.err;
  // The old list is kept whole beside it under the reset's date, and said where.
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(scored.Dir())) {
    const std::string name = entry.path().filename().string();
    // The "2" is the first digit of the year, so ZELKVON.BUL itself does not count as a copy.
    if (name.rfind("ZELKVON.BUL.2", 0) == 0) copies.push_back(name);
  }
  ASSERT_EQ(copies.size(), 1u) << run.out;
  // The stamp depends on the clock, so only its length is checked: 12 characters of "ZELKVON.BUL."
  // and 15 of date, hyphen and time make 27.
  EXPECT_EQ(copies[0].size(), std::string("ZELKVON.BUL.20261225-203105").size()) << copies[0];
  EXPECT_EQ(scored.files.ReadFile(copies[0]), list);
  EXPECT_NE(run.out.find("The old list is kept as " + scored.files.Path(copies[0]) + "."),
            std::string::npos)
      << run.out;
  const std::vector<std::string> after = CrLfLines(scored.files.ReadFile("ZELKVON.BUL"));
  // A whole list is its heading and ten entries, with unused places filled by " 0 ,NO NAME".
  ASSERT_EQ(after.size(), 11u);
  EXPECT_EQ(after[0], "BULLETIN.BLT");
  for (size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], " 0 ,NO NAME") << i;
  for (const char* bulletin : {"BULLETIN.BLT", "BULLETIG.BLT"}) {
    const std::string text = scored.files.ReadFile(bulletin);
    EXPECT_EQ(Occurrences(text, "NO NAME"), 10u) << bulletin;
    EXPECT_EQ(text.find("ANN SMITH"), std::string::npos) << bulletin;
  }
  // A listing afterwards shows the empty list.
  EXPECT_EQ(Occurrences(RunDoor({"--scores"}, scored.Dir()).out, "NO NAME"), 10u);
}

TEST(ScoresCommand, NoListOrADamagedOneIsSaidAndFails) {
  ScratchDir empty;
  CommandRun run = RunDoor({"--scores", empty.Path("")}, "/");
  EXPECT_EQ(run.status, kExitRunTimeError);
  EXPECT_NE(run.err.find("zelkvon: no score list "), std::string::npos) << run.err;
  // The same damage that only earns a warning from --check is an error here, since there is no
  // list to print.
  empty.WriteFile("ZELKVON.BUL", "short");
  run = RunDoor({"--scores", empty.Path("")}, "/");
  EXPECT_EQ(run.status, kExitRunTimeError);
  EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
  run = RunDoor({"--scores", empty.Path("no-such-dir")}, "/");
  EXPECT_EQ(run.status, kExitRunTimeError);
  EXPECT_NE(run.err.find("cannot enter door directory"), std::string::npos) << run.err;
}

// Caller names come from drop files: on the sysop's terminal a control byte
// in one is shown as "?", never obeyed.
TEST(SysopCommands, ControlBytesInNamesNeverReachTheTerminal) {
  // Holds both forms of the control sequence opening: ESC with "[", and the single byte 0x9b. The
  // literal is split because a hex escape takes in every hex digit after it, so "\x9b1" would be
  // read as one number too large for a char.
  const std::string evil =
      "EVIL\x1b[2J\x9b"
      "1mNAME";
  ScratchDir dir;
  std::string list = "ZELKVON.BLT\r\n 300 ," + evil + "\r\n";
  for (int i = 2; i <= 10; ++i) list += " 0 ,NO NAME\r\n";
  dir.WriteFile("ZELKVON.BUL", list);
  std::vector<std::string> lines = ScratchDir::DoorSysLines();
  lines[0] = "COM0:";
  // The tenth line is the caller's name, so the same bytes reach --check through the drop file and
  // --scores through the list.
  lines[9] = evil;
  dir.WriteFile("DOOR.SYS", ScratchDir::JoinLines(lines));
  const std::string config = dir.WriteConfig(dir.Path("DOOR.SYS"));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--scores"}, std::vector<std::string>{"--check", config}}) {
    const CommandRun run = RunDoor(args, dir.Path(""));
    // Each control byte turns into one "?" and the printable rest stays: ESC "[2J" becomes "?[2J",
    // and 0x9b "1m" becomes "?1m".
    EXPECT_NE(run.out.find("EVIL?[2J?1mNAME"), std::string::npos) << args[0] << ": " << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << args[0];
    EXPECT_EQ(run.out.find('\x9b'), std::string::npos) << args[0];
  }
}

// Holds the list's lock as a node's door would mid-update, starts the
// command, and changes the list only once the command waits for the lock.
CommandRun RunWhileANodeHoldsTheList(ScoredDoor& scored, const std::string& option,
                                     const std::string& newList) {
  // Taken before the thread starts, so the command cannot get to the list first.
  FileLock held(scored.files.Path("ZELKVON.LCK"));
  CommandRun run;
  // The thread writes run, which may be read only after the join below.
  std::thread command([&] { run = RunDoor({option, scored.Dir()}, "/"); });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool waiting = false;
  while (!(waiting = SomeoneWaitsForLock(scored.files.Path("ZELKVON.LCK"))) &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::yield();
  }
  // Not an ASSERT: the function returns a value, and leaving here with the thread unjoined would
  // end the whole test program.
  EXPECT_TRUE(waiting) << option << " never waited for the list's lock";
  // Written while the lock is still held. After Close the command could read the old list, and the
  // test would prove nothing.
  scored.files.WriteFile("ZELKVON.BUL", newList);
  held.Close();
  command.join();
  return run;
}

const std::string kLateList = "ZELKVON.BLT\r\n 999 ,LATE CALLER\r\n" + [] {
  std::string rest;
  for (int i = 2; i <= 10; ++i) rest += " 0 ,NO NAME\r\n";
  return rest;
}();

TEST(ScoresCommand, ListingWaitsForANodeThatIsRewritingTheList) {
  ScoredDoor scored;
  const CommandRun run = RunWhileANodeHoldsTheList(scored, "--scores", kLateList);
  EXPECT_EQ(run.status, kExitCallEnded) << run.err;
  EXPECT_NE(run.out.find(" 1. LATE CALLER"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("ANN SMITH"), std::string::npos) << run.out;
}

TEST(ScoresCommand, ResetWaitsForANodeThatIsRewritingTheList) {
  ScoredDoor scored;
  const CommandRun run = RunWhileANodeHoldsTheList(scored, "--reset-scores", kLateList);
  EXPECT_EQ(run.status, kExitCallEnded) << run.err;
  const std::string list = scored.files.ReadFile("ZELKVON.BUL");
  // A reset that had not waited would have run before the late list was written, and LATE CALLER
  // would still be there.
  EXPECT_EQ(list.find("LATE CALLER"), std::string::npos) << "the reset ran before the node ended";
  EXPECT_EQ(Occurrences(list, "NO NAME"), 10u) << list;
}

// Nodes finishing their games while the sysop lists and resets the list:
// every listing is a whole list, the list and its bulletins agree at the
// end, and every caller is in it at most once.
TEST(ScoresCommand, ListAndResetWhileNodesFinishTheirGames) {
  // The nodes share one directory, and so one list and one lock, but each has its own caller, drop
  // file and config.
  constexpr int kNodes = 4;
  ScratchDir dir;
  CopyDisplayFiles(dir);
  std::vector<std::unique_ptr<PtyDoor>> nodes;
  for (int n = 1; n <= kNodes; ++n) {
    std::vector<std::string> lines = ScratchDir::DoorSysLines();
    lines[9] = "CALLER " + std::to_string(n);
    const std::string drop = "N" + std::to_string(n) + "DOOR.SYS";
    dir.WriteFile(drop, ScratchDir::JoinLines(lines));
    const std::string config = "NODE" + std::to_string(n) + ".CFG";
    dir.WriteFile(config, dir.Path(drop) + "\r\nTest Board\r\nSam\r\nSysop\r\n");
    nodes.push_back(std::make_unique<PtyDoor>(PtyDoor::For(dir.Path(""), dir.Path(config))));
  }
  const std::string doorDir = dir.Path("").substr(0, dir.Path("").size() - 1);
  std::vector<std::string> problems;
  // One listing or reset; a listing must be a whole list, or none yet.
  int round = 0;
  const auto sysop = [&] {
    // Every third round resets: rounds 1 and 2 list, round 3 resets, and so on.
    const bool reset = ++round % 3 == 0;
    const CommandRun run = RunDoor({reset ? "--reset-scores" : "--scores", doorDir}, "/");
    if (reset && run.status != kExitCallEnded) problems.push_back("reset: " + run.err);
    // A reset has no listing to look at. A listing that finds no list is accepted too, because one
    // may run before any node has written its score.
    if (reset ||
        (run.status != kExitCallEnded && run.err.find("no score list") != std::string::npos)) {
      return;
    }
    const std::vector<std::string> shown = LfLines(run.out);
    // Three lines of heading, ten entries and one closing line make 14; fewer would mean a list
    // read half written.
    if (run.status != kExitCallEnded || shown.size() != 14 ||
        shown[0].find("Zelk Vondo Top Ten Scores") == std::string::npos) {
      problems.push_back("listing " + std::to_string(round) + ": " + run.out + run.err);
    }
  };

  // Every node is kept drained, so each hears the answer to its cursor
  // query in time: one left waiting would take the late answer for keys.
  const auto until = [&](const std::string& text, auto&& meanwhile) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      bool all = true;
      // WaitFor stands before "&& all" so that it runs for every node. The other way round, the
      // first node without the text would keep those after it from being drained in that pass.
      for (auto& node : nodes) all = node->WaitFor(text, 0.02) && all;
      if (all) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      meanwhile();
    }
  };
  ASSERT_TRUE(until("uit Game: ", [] {}));
  for (auto& node : nodes) node->Send("q");
  // The nodes rewrite the list now: list and reset beside them.
  for (int i = 0; i < 3; ++i) sysop();
  std::vector<bool> answered(kNodes, false);
  // Nodes reach the question at different times. Each is answered once, as soon as its question is
  // seen, while the sysop's commands go on between passes.
  ASSERT_TRUE(until("Top Ten List? [Y/n]", [&] {
    sysop();
    for (size_t n = 0; n < nodes.size(); ++n) {
      if (answered[n] || nodes[n]->received().find("Top Ten List? [Y/n]") == std::string::npos) {
        continue;
      }
      nodes[n]->Send("n");
      answered[n] = true;
    }
  }));
  // The wait ends without a last call of its callback, so nodes whose question came up in the
  // final pass are still unanswered.
  for (size_t n = 0; n < nodes.size(); ++n) {
    if (!answered[n]) nodes[n]->Send("n");
  }
  for (auto& node : nodes) EXPECT_EQ(node->WaitExit(15), kExitCallEnded);
  // The message is built only when the expectation fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(problems.empty()) << problems.front();

  const CommandRun last = RunDoor({"--scores", doorDir}, "/");
  ASSERT_EQ(last.status, kExitCallEnded) << last.err;
  const std::vector<std::string> shown = LfLines(last.out);
  ASSERT_EQ(shown.size(), 14u) << last.out;
  std::string plain = dir.ReadFile("ZELKVON.BLT");
  for (size_t at; (at = plain.find('\r')) != std::string::npos;) plain.erase(at, 1);
  const std::vector<std::string> bulletin = LfLines(plain);
  ASSERT_EQ(bulletin.size(), 14u);
  // Indexes 3 to 12 are the ten entries, numbered 1 to 10 in the message. The lines above them
  // include the time, which may differ.
  for (size_t i = 3; i < 13; ++i) EXPECT_EQ(shown[i], bulletin[i]) << "entry " << i - 2;
  for (int n = 1; n <= kNodes; ++n) {
    // None is allowed as well as one, since a reset may have come after that caller's score. The
    // space after the number ends the name, so a longer number would not count as a match.
    EXPECT_LE(Occurrences(last.out, "CALLER " + std::to_string(n) + " "), 1u) << last.out;
  }
  EXPECT_FALSE(dir.Exists("JAMBIK.ERR")) << dir.ReadFile("JAMBIK.ERR");
}

}  // namespace
