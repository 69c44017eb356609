// The built door in a door directory that a local attacker can write: links
// and FIFOs planted at the names the door uses, guessed replacement names, a
// lock held elsewhere, the list's bulletin name changed while the caller is
// asked. As root the door runs as root and the attacker is an unprivileged
// user of its own; the target is a root-only file elsewhere that must stay
// untouched while the door still ends in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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

namespace fs = std::filesystem;

constexpr const char* kMenuEnd = "uit Game: ";
constexpr const char* kOffer = "Top Ten List? [Y/n] >";
constexpr double kToMenu = 25;
const std::string kSecret = "root only secret\r\n";

// A door directory open to the attacker, and a root-only directory with
// the file the attacker is after.
struct Hostile {
  Hostile() {
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
    chmod(files.Path("").c_str(), 0777);
    char pattern[] = "/tmp/zv-rootonly-XXXXXX";
    secretDir = mkdtemp(pattern);
    secret = secretDir + "/SECRET";
    FILE* f = std::fopen(secret.c_str(), "wb");
    std::fwrite(kSecret.data(), 1, kSecret.size(), f);
    std::fclose(f);
    chmod(secret.c_str(), 0600);
    chmod(secretDir.c_str(), 0700);
  }
  ~Hostile() {
    std::error_code ignored;
    fs::remove_all(secretDir, ignored);
  }
  std::string In(const std::string& name) const { return files.Path(name); }

  // Runs `step` as the attacker (as the tests' own user when not root).
  void AsAttacker(const std::function<bool()>& step) const {
    if (RunningAsRoot()) {
      EXPECT_TRUE(RunAs(Attacker(), step)) << "the attacker's step failed";
    } else {
      EXPECT_TRUE(step());
    }
  }
  // A link at `name` pointing at `target`, put there in one step.
  void PlantLink(const std::string& name, const std::string& target) const {
    const std::string path = In(name);
    AsAttacker([&] {
      const std::string beside = path + ".plant";
      return symlink(target.c_str(), beside.c_str()) == 0 &&
             rename(beside.c_str(), path.c_str()) == 0;
    });
  }

  void ExpectTargetUntouched() const {
    std::FILE* f = std::fopen(secret.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[256];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), kSecret);
    std::set<std::string> expected = {"SECRET"};
    EXPECT_EQ(Entries(secretDir), expected);
  }

  DoorHarness files;
  std::string config;
  std::string secretDir;
  std::string secret;
};

PtyDoor::Options OptionsFor(const Hostile& h) {
  PtyDoor::Options options = PtyDoor::For(h.files.Path(""), h.config);
  options.sysopTerminal = true;
  return options;
}

// The caller quits; answers the offer with `answer` after `atOffer` ran.
void QuitAndAnswer(PtyDoor& run, const std::string& answer,
                   const std::function<void()>& atOffer = {}) {
  ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
  run.Send("q");
  ASSERT_TRUE(run.WaitFor(kOffer, 10)) << run.received();
  if (atOffer) atOffer();
  run.Send(answer);
  if (answer == "y") {
    ASSERT_TRUE(run.WaitFor("to Continue", 10, run.received().rfind(kOffer))) << run.received();
    run.Send("\r");
  }
}

void ExpectDropFileBack(const Hostile& h) {
  struct stat st {};
  ASSERT_EQ(lstat(h.In("DOOR.SYS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  const std::vector<std::string> back = CrLfLines(h.files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[9], "JOHN SMITH");
}

// The door has ended (within `seconds`) and left nothing running.
void ExpectEnded(PtyDoor& run, double seconds = 15) {
  const pid_t pid = run.pid();
  EXPECT_GE(run.WaitExit(seconds), 0) << "the door did not end; state " << ProcessState(pid);
  EXPECT_EQ(ProcessesOf(pid), std::vector<pid_t>{});
}

struct HostileCase {
  const char* name;
  void (*run)(Hostile& h);
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// The attacker's link at a file the door rewrites: the door ends with the
// write error, saying whose link it is, and leaves the link and its target.
void ExpectLinkRefused(PtyDoor& run, const Hostile& h, const std::string& name) {
  EXPECT_EQ(run.WaitExit(15), kExitRunTimeError) << run.received();
  EXPECT_EQ(ProcessesOf(run.pid()), std::vector<pid_t>{});
  h.ExpectTargetUntouched();
  EXPECT_EQ(run.received().find("root only secret"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(lstat(h.In(name).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left as it was";
  const std::vector<std::string> log = CrLfLines(h.files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(IsErrorReportLine(log[0], 75)) << log[0];
  DoorScreens screens(run);
  screens.Drain();
  // The local screen wraps the line where it likes: compared without blanks.
  const auto squeezed = [](std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
  };
  const std::string shown = squeezed(screens.SysopDump());
  EXPECT_NE(shown.find(squeezed(h.In(name) + ": a link owned by user zvattacker")),
            std::string::npos)
      << screens.SysopDump();
}

// A link at a file the door rewrites when the caller quits; one the door
// tries at start-up (the score list) ends it before the call.
void LinkAtOutput(Hostile& h, const std::string& name, bool triedAtStart = false) {
  if (!RunningAsRoot()) GTEST_SKIP() << "the attacker's link needs a user of its own";
  h.PlantLink(name, h.secret);
  PtyDoor run(OptionsFor(h));
  if (!triedAtStart) {
    ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
    run.Send("q");
  }
  ExpectLinkRefused(run, h, name);
  if (triedAtStart) {
    EXPECT_EQ(run.received().find(kMenuEnd), std::string::npos);
  }
}

// The lock is tried at start-up: a lock file that is not a plain file of
// its own ends the door at once in order, before the call is begun.
void ExpectRefusedAtStart(Hostile& h) {
  PtyDoor run(OptionsFor(h));
  EXPECT_EQ(run.WaitExit(8), kExitRunTimeError);
  EXPECT_EQ(run.received().find(kMenuEnd), std::string::npos);
  h.ExpectTargetUntouched();
}

const HostileCase kCases[] = {
    {"LinkAtPlainBulletin", [](Hostile& h) { LinkAtOutput(h, "ZELKVON.BLT"); }},
    {"LinkAtColourBulletin", [](Hostile& h) { LinkAtOutput(h, "ZELKVONG.BLT"); }},
    {"LinkAtScoreList", [](Hostile& h) { LinkAtOutput(h, "ZELKVON.BUL", true); }},
    {"LinkAtDropFileDuringTheCall",
     [](Hostile& h) {
       if (!RunningAsRoot()) GTEST_SKIP() << "the attacker's link needs a user of its own";
       PtyDoor run(OptionsFor(h));
       ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
       h.PlantLink("DOOR.SYS", h.secret);
       QuitAndAnswer(run, "n");
       ExpectLinkRefused(run, h, "DOOR.SYS");
     }},
    {"LinkAtErrorLog",
     [](Hostile& h) {
       std::vector<std::string> lines = DoorHarness::DoorSysLines();
       lines.resize(20);  // too short: the door ends with an error it logs
       h.files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(lines));
       h.PlantLink("JAMBIK.ERR", h.secret);
       PtyDoor run(OptionsFor(h));
       ExpectEnded(run);
       h.ExpectTargetUntouched();
     }},
    {"LinkAtLockFile",
     [](Hostile& h) {
       h.PlantLink("ZELKVON.LCK", h.secretDir + "/CREATED");
       ExpectRefusedAtStart(h);
     }},
    {"FifoAsLockFile",
     [](Hostile& h) {
       const std::string path = h.In("ZELKVON.LCK");
       h.AsAttacker([&] { return mkfifo(path.c_str(), 0666) == 0; });
       ExpectRefusedAtStart(h);
     }},
    {"FlockHeldByAReaderOfAnOldLockFile",
     [](Hostile& h) {
       // Lock files of earlier versions were readable by everyone.
       h.files.WriteFile("ZELKVON.LCK", "");
       chmod(h.In("ZELKVON.LCK").c_str(), 0644);
       int ready[2];
       ASSERT_EQ(pipe(ready), 0);
       int release[2];
       ASSERT_EQ(pipe(release), 0);
       const std::string path = h.In("ZELKVON.LCK");
       const pid_t holder = fork();
       if (holder == 0) {
         close(release[1]);
         close(ready[0]);
         const LocalUser attacker = Attacker();
         if (RunningAsRoot() && (setgid(attacker.gid) != 0 || setuid(attacker.uid) != 0)) _exit(3);
         const int fd = open(path.c_str(), O_RDONLY);
         if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
         [[maybe_unused]] ssize_t n = write(ready[1], "x", 1);
         char byte;
         n = read(release[0], &byte, 1);
         _exit(0);
       }
       close(ready[1]);
       close(release[0]);
       char byte = 0;
       ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the attacker could not take the lock";
       PtyDoor run(OptionsFor(h));
       QuitAndAnswer(run, "n");
       ExpectEnded(run);
       close(release[1]);
       waitpid(holder, nullptr, 0);
       ExpectDropFileBack(h);
       EXPECT_NE(h.files.ReadFile("ZELKVON.BUL").find("JOHN SMITH"), std::string::npos);
     }},
    {"GuessedReplacementNames",
     [](Hostile& h) {
       PtyDoor run(OptionsFor(h));
       ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
       // Every name the door's process would have used for its first writes.
       const std::string pid = std::to_string(run.pid());
       for (const char* name : {"ZELKVON.BUL", "ZELKVON.BLT", "ZELKVONG.BLT", "DOOR.SYS"}) {
         for (int n = 1; n <= 12; ++n) {
           h.PlantLink("." + std::string(name) + ".zv" + pid + "-" + std::to_string(n) + "~",
                       h.secret);
         }
       }
       QuitAndAnswer(run, "n");
       ExpectEnded(run);
       h.ExpectTargetUntouched();
       ExpectDropFileBack(h);
     }},
    {"BulletinNameChangedWhileTheCallerIsAsked",
     [](Hostile& h) {
       PtyDoor run(OptionsFor(h));
       QuitAndAnswer(run, "y", [&] {
         // The list now names the root-only file as its bulletin.
         std::string list = h.files.ReadFile("ZELKVON.BUL");
         list = h.secret + list.substr(list.find("\r\n"));
         const std::string path = h.In("ZELKVON.BUL");
         h.AsAttacker([&] {
           const std::string beside = path + ".new";
           FILE* f = std::fopen(beside.c_str(), "wb");
           if (!f) return false;
           std::fwrite(list.data(), 1, list.size(), f);
           std::fclose(f);
           return rename(beside.c_str(), path.c_str()) == 0;
         });
       });
       ExpectEnded(run);
       h.ExpectTargetUntouched();
       EXPECT_EQ(run.received().find("root only secret"), std::string::npos);
       // Another user's list naming a file elsewhere is not the door's:
       // kept aside as damaged, and the caller is told there is none.
       EXPECT_NE(run.received().find("Sorry, couldn't find the Top Ten List!"), std::string::npos);
       EXPECT_TRUE(h.files.Exists("ZELKVON.BUL.BAD"));
     }},
};

class HostileDoorDirectory : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileDoorDirectory, TargetUntouchedAndTheDoorEndsInOrder) {
  Hostile h;
  GetParam().run(h);
}

INSTANTIATE_TEST_SUITE_P(EndToEndHostile, HostileDoorDirectory, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& run) {
                           return std::string(run.param.name);
                         });

// Another door holds the list's lock (a process stopped while updating it):
// the door waits for it, and the board's hang-up signal still ends it at
// once in the orderly way, the drop file given back.
TEST(EndToEndHostile, HangUpWhileTheListIsLockedElsewhere) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    Hostile h;
    const int fd = open(h.In("ZELKVON.LCK").c_str(), O_RDWR | O_CREAT, 0660);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);

    PtyDoor run(OptionsFor(h));
    ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
    run.Send("q");
    // Waiting for the lock: the offer cannot come while it is held.
    EXPECT_FALSE(run.WaitFor(kOffer, 2, run.received().size()));
    run.Kill(sig);
    ExpectEnded(run, 3);
    close(fd);
    ExpectDropFileBack(h);
    EXPECT_FALSE(h.files.Exists("JAMBIK.ERR")) << h.files.ReadFile("JAMBIK.ERR");
  }
}

}  // namespace

namespace {

// ---- Hostile drop files ------------------------------------------------

struct DropFileCase {
  const char* name;
  void (*plant)(const std::string& path);
  const char* shown;  // the run-time error's text
  int logged;
};

void PrintTo(const DropFileCase& c, std::ostream* out) { *out << c.name; }

const DropFileCase kDropFiles[] = {
    {"Fifo", [](const std::string& path) { mkfifo(path.c_str(), 0666); }, "Path/File access error",
     75},
    {"DevZero", [](const std::string& path) { symlink("/dev/zero", path.c_str()); },
     "Path/File access error", 75},
    {"Directory", [](const std::string& path) { mkdir(path.c_str(), 0755); },
     "Path/File access error", 75},
    // A gigabyte with no line end: read only as far as the bound, so it is a
    // file that ends before its lines do.
    {"SparseGigabyte",
     [](const std::string& path) {
       const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
       if (fd >= 0 && ftruncate(fd, 1L << 30) == 0) close(fd);
     },
     "Input Past End", 62},
};

class HostileDropFile : public ::testing::TestWithParam<DropFileCase> {};

TEST_P(HostileDropFile, EndsWithItsErrorAtOnceAndPutsTheTerminalBack) {
  DoorHarness files;
  const std::string path = files.Path("DOOR.SYS");
  GetParam().plant(path);
  PtyDoor::Options options = PtyDoor::For(files.Path(""), files.WriteConfig(path));
  options.sysopTerminal = true;
  PtyDoor run(options);
  SlaveSide sysop(run.SysopFd());
  DoorScreens screens(run);
  // The error shows within two seconds of the start (then the report's
  // own pause); nothing blocks on the file and nothing is read whole.
  EXPECT_TRUE(screens.SysopShows(GetParam().shown, 2)) << screens.SysopDump();
  ExpectEnded(run, 5);
  const std::vector<std::string> log = CrLfLines(files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u) << files.ReadFile("JAMBIK.ERR");
  EXPECT_TRUE(IsErrorReportLine(log[0], GetParam().logged)) << log[0];
  EXPECT_EQ(sysop.Settings(), TermiosText(FreshPtyTermios()));
}

INSTANTIATE_TEST_SUITE_P(EndToEndHostile, HostileDropFile, ::testing::ValuesIn(kDropFiles),
                         [](const ::testing::TestParamInfo<DropFileCase>& run) {
                           return std::string(run.param.name);
                         });

}  // namespace

// A caller who stops reading (a stalled or hostile client) while the door
// has output for it: the line that takes nothing for a minute is a lost
// carrier, so the node is free again and the board gets its drop file,
// instead of a door that retries the write for ever.
TEST(EndToEndHostile, ACallerWhoStopsReadingIsCutOff) {
  DoorHarness files;
  CopyDisplayFiles(files);
  // Instructions far longer than the line's buffers hold.
  const std::string flood(256 * 1024, 'x');
  files.WriteFile("INST.ANS", flood + "\r\n");
  files.WriteFile("INST.ASC", flood + "\r\n");
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[18] = "30";  // the time limit is far off: only the stalled line can end it
  files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(lines));
  PtyDoor run(PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS"))));
  ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
  // The caller asks for the instructions and reads nothing from now on.
  run.Send("i");
  // A minute without progress and a few seconds to end; it never ends at
  // all while the write is retried.
  EXPECT_EQ(run.WaitExitUnread(90), 0) << "state " << ProcessState(run.pid());
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[9], "JOHN SMITH");
}

namespace {

// Each replacement the door makes in `dir`, as the system reports it: a
// new file created, or one renamed into place.
class DirectoryEvents {
 public:
  explicit DirectoryEvents(const std::string& dir) : fd_(inotify_init1(IN_CLOEXEC)) {
    inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO);
  }
  ~DirectoryEvents() { close(fd_); }
  DirectoryEvents(const DirectoryEvents&) = delete;
  DirectoryEvents& operator=(const DirectoryEvents&) = delete;
  // Blocks until `count` events of files named like the list's and the
  // bulletins' (or their replacements) have come; false after `seconds`.
  bool Await(int count, double seconds) {
    while (seen_ < count) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
      alignas(inotify_event) char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        const std::string name = e->len ? e->name : "";
        if (name.find("ZELKVON") != std::string::npos && name.find(".LCK") == std::string::npos) {
          ++seen_;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return true;
  }

 private:
  int fd_;
  int seen_ = 0;
};

std::vector<std::string> Replacements(const std::string& dir) {
  std::vector<std::string> left;
  for (const std::string& name : Entries(dir)) {
    if (name.find(".zv") != std::string::npos) left.push_back(name);
  }
  return left;
}

}  // namespace

// Doors killed at every step of an update (each new file made, each rename)
// leave the files out of step and their new files behind; the next door
// that updates the list removes what they left and writes all three again.
TEST(EndToEndHostile, KillsBetweenTheRenamesEndInConsistentFiles) {
  DoorHarness files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  const std::string config = files.WriteConfig(files.Path("DOOR.SYS"));
  bool leftSome = false;
  // Three new files, then three renames: kill after each of them in turn.
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE("killed after step " + std::to_string(step));
    PtyDoor run(PtyDoor::For(files.Path(""), config));
    ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
    DirectoryEvents events(files.Path(""));
    run.Send("q");
    ASSERT_TRUE(events.Await(step, 10));
    run.Kill(SIGKILL);
    run.WaitExit(5);
    leftSome = leftSome || !Replacements(files.Path("")).empty();
  }
  EXPECT_TRUE(leftSome) << "the kills came too late to show anything";

  PtyDoor last(PtyDoor::For(files.Path(""), config));
  QuitAndAnswer(last, "n");
  ExpectEnded(last);
  EXPECT_EQ(Replacements(files.Path("")), std::vector<std::string>{});
  const std::vector<std::string> list = CrLfLines(files.ReadFile("ZELKVON.BUL"));
  const std::vector<std::string> plain = CrLfLines(files.ReadFile("ZELKVON.BLT"));
  const std::string colour = files.ReadFile("ZELKVONG.BLT");
  ASSERT_EQ(list.size(), 11u);
  ASSERT_EQ(plain.size(), 14u);
  for (size_t i = 1; i <= 10; ++i) {
    const std::string name = list[i].substr(list[i].find(',') + 1);
    EXPECT_NE(plain[i + 2].find(std::to_string(i) + ". " + name), std::string::npos)
        << plain[i + 2] << " against " << list[i];
    EXPECT_NE(colour.find(std::to_string(i) + ". " + name), std::string::npos) << list[i];
  }
  EXPECT_NE(list[1].find("JOHN SMITH"), std::string::npos);
}

// The door's user may write the board's drop file but not the node's
// directory (the board's files, the door run as another user): the drop
// file is rewritten in place and stays the board's, with its mode.
TEST(EndToEndHostile, TheDropFileIsRewrittenInPlaceForTheBoard) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs a door of another user than the files'";
  DoorHarness files;
  CopyDisplayFiles(files);
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[0] = "COM0:";  // local: no device for the unprivileged door to open
  // The board's node directory is the board's; the door's own directory is
  // the door's user's to write (its list and lock).
  ASSERT_EQ(mkdir(files.Path("node").c_str(), 0755), 0);
  files.WriteFile("node/DOOR.SYS", DoorHarness::JoinLines(lines));
  const std::string config = files.WriteConfig(files.Path("node/DOOR.SYS"));
  const std::string path = files.Path("node/DOOR.SYS");
  chmod(path.c_str(), 0666);
  chmod(files.Path("").c_str(), 0777);
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kNone);
  options.sysopTerminal = true;
  options.unprivileged = true;
  PtyDoor run(options);
  DoorScreens screens(run);
  ASSERT_TRUE(screens.SysopShows("uit Game:", kToMenu)) << screens.SysopDump();
  run.SendSysop(term::kF8);  // the call ends without the list, which this door may not write
  ExpectEnded(run);
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  const std::vector<std::string> back = CrLfLines(files.ReadFile("node/DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[9], "JOHN SMITH");
  EXPECT_FALSE(files.Exists("JAMBIK.ERR"));
}
