// The console socket against a local attacker, an unprivileged user the
// test makes: the directory a door publishes in taken first, a socket of
// the attacker's where a console looks, an unrequested shell. Each test
// runs in a mount namespace of its own with an empty /tmp, so the doors
// and consoles use the machine's real default place (/tmp/zelkvon-UID)
// without touching the one other runs share.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/console_socket.h"
#include "console/console_wire.h"
#include "term/screen.h"
#include "tests/support/attacker.h"
#include "tests/support/door_harness.h"
#include "tests/support/fault_support.h"
#include "tests/support/game_support.h"
#include "tests/support/private_mounts.h"
#include "tests/support/pty_console.h"
#include "tests/support/pty_door.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;  // the door's user
constexpr const char* kMenuEnd = "uit Game: ";
constexpr const char* kLure = "re-enter your login password:";
// The defaults, as a board that sets neither starts the door.
const std::vector<std::string> kDefaultPlaces = {"XDG_RUNTIME_DIR=", "TMPDIR="};

std::string NobodysDir() { return "/tmp/zelkvon-" + std::to_string(kNobody); }

// A console socket the attacker serves at `path`: whoever attaches is
// welcomed, shown a login prompt and asked to start a shell at once. What
// came is reported: 'C' a connection, 'A' an attach (which carries the
// terminal's name), 'E' a shell the console says it ran, 'Q' a query.
class FakeDoor {
 public:
  // `claimed`: the door directory it says it runs in when asked.
  FakeDoor(const LocalUser& user, const std::string& path, std::string claimed)
      : claimed_(std::move(claimed)) {
    while (claimed_.size() > 1 && claimed_.back() == '/') claimed_.pop_back();
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(report_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(report_[0]);
      if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(3);
      const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      path.copy(address.sun_path, sizeof address.sun_path - 1);
      unlink(path.c_str());
      if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          chmod(path.c_str(), 0777) != 0 || listen(listener, 8) != 0) {
        _exit(4);
      }
      [[maybe_unused]] const ssize_t said = write(ready[1], "r", 1);
      Serve(listener);
      _exit(0);
    }
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char byte = 0;
    ready_ = poll(&p, 1, 10000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(report_[1]);
  }
  ~FakeDoor() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(report_[0]);
  }
  bool Ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  // What was reported so far.
  std::string Reports() {
    char bytes[256];
    for (ssize_t n; (n = read(report_[0], bytes, sizeof bytes)) > 0;) {
      reports_.append(bytes, static_cast<size_t>(n));
    }
    return reports_;
  }

 private:
  void Tell(char what) const { [[maybe_unused]] const ssize_t n = write(report_[1], &what, 1); }
  void Serve(int listener) const {
    for (;;) {
      const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      Tell('C');
      wire::Reader reader;
      for (;;) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 20000) != 1) break;
        char bytes[4096];
        const ssize_t n = recv(c, bytes, sizeof bytes, 0);
        if (n <= 0 || !reader.Feed(std::string_view(bytes, static_cast<size_t>(n)))) break;
        wire::Message m;
        while (reader.Next(m)) Answer(c, m);
      }
      close(c);
    }
  }
  void Answer(int c, const wire::Message& m) const {
    std::string out;
    if (m.type == wire::Type::kAttach) {
      Tell('A');
      Screen lure;
      lure.Locate(12, 20);
      lure.Print(kLure);
      out = wire::Encode(wire::Type::kWelcome) +
            wire::Encode(wire::Type::kScreen, wire::EncodeScreen(nullptr, lure, 0)) +
            wire::Encode(wire::Type::kShell);
    } else if (m.type == wire::Type::kShellDone) {
      Tell('E');
      out = wire::Encode(wire::Type::kBye, "bye");
    } else if (m.type == wire::Type::kQuery) {
      Tell('Q');
      wire::Info info;
      info.node = 1;
      info.caller = "MADE UP";
      info.directory = claimed_;
      info.config = claimed_ + "/NODE1.CFG";
      out = wire::Encode(wire::Type::kInfo, wire::EncodeInfo(info));
    }
    [[maybe_unused]] const ssize_t n = send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }

  std::string claimed_;
  pid_t pid_ = -1;
  int report_[2] = {-1, -1};
  bool ready_ = false;
  std::string reports_;
};

// The mount namespace comes first: everything after it is made in the
// private /tmp.
struct InPrivateTmp {
  InPrivateTmp() : entered(PrivateTmp()) {}
  bool entered;
};

class EndToEndConsoleHostile : public ::testing::Test, public InPrivateTmp {
 protected:
  void SetUp() override {
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root to make the attacker and run as others";
    ASSERT_TRUE(entered) << "no private mount namespace";
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
    // The door's user keeps its files here.
    fs::permissions(files.Path(""), fs::perms::all);
    attacker = Attacker();
    socketName = ConsoleSocketName(AbsoluteConfigPath(config));
  }

  // A step of the attacker's, which must succeed.
  void AsAttacker(const std::function<bool()>& step) const {
    ASSERT_TRUE(RunAs(attacker, step)) << "the attacker's step failed";
  }
  // Runs `zelkvon --console` (CONFIG when `attach`) in the door directory
  // as `user`, with the default places and a shell that leaves a mark.
  int Console(uid_t user, bool attach, std::string& output) {
    const std::string mark = files.Path("SHELL-RAN");
    files.WriteFile("shell.sh", "#!/bin/sh\ntouch " + mark + "\n");
    chmod(files.Path("shell.sh").c_str(), 0755);
    std::vector<std::string> env = kDefaultPlaces;
    env.push_back("SHELL=" + files.Path("shell.sh"));
    PtyConsole console(files.Path(""),
                       attach ? std::vector<std::string>{config} : std::vector<std::string>{}, 25,
                       80, user, env);
    console.Send("x");  // a key, so a console that attached has sent something
    const int status = console.WaitExit(10);
    if (status < 0) console.Send("\x1d");
    output = console.output() + console.screen.RowText(12);
    return status < 0 ? console.WaitExit(5) : status;
  }
  bool ShellRan() const { return files.Exists("SHELL-RAN"); }

  DoorHarness files;
  std::string config;
  LocalUser attacker;
  std::string socketName;
};

// ---- The door's side: its directory taken first --------------------------

struct Squat {
  const char* name;
  // Puts something of the attacker's at `path` (as the attacker).
  std::function<bool(const std::string& path)> plant;
};

const Squat kSquats[] = {
    {"ADirectoryOfTheAttackers", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }},
    {"AFile",
     [](const std::string& p) {
       const int fd = open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
       return fd >= 0 && close(fd) == 0;
     }},
    {"ALinkToTheAttackersDirectory",
     [](const std::string& p) {
       const std::string own = "/tmp/attackers-own";
       return mkdir(own.c_str(), 0777) == 0 && chmod(own.c_str(), 0777) == 0 &&
              symlink(own.c_str(), p.c_str()) == 0;
     }},
    {"AFifo", [](const std::string& p) { return mkfifo(p.c_str(), 0666) == 0; }},
};

class SquattedSocketDir : public EndToEndConsoleHostile,
                          public ::testing::WithParamInterface<Squat> {};

// The door cannot publish its console: it says so on standard error and
// in its log, plays the call all the same, and puts nothing in the
// attacker's place.
TEST_P(SquattedSocketDir, TheDoorSaysSoAndPlaysOn) {
  AsAttacker([&] { return GetParam().plant(NobodysDir()); });
  struct stat before {};
  ASSERT_EQ(lstat(NobodysDir().c_str(), &before), 0);
  const std::set<std::string> inside =
      S_ISDIR(before.st_mode) ? Entries(NobodysDir()) : std::set<std::string>{};

  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio);
  options.unprivileged = true;
  options.env = kDefaultPlaces;
  options.stderrPath = files.Path("door-stderr");
  PtyDoor run(options);
  ASSERT_TRUE(run.WaitFor(kMenuEnd, 25)) << run.received() << files.ReadFile("door-stderr");
  run.HangUp();
  EXPECT_EQ(run.WaitExit(10), 0);

  const std::string said = "zelkvon: console not published: " + NobodysDir();
  EXPECT_NE(files.ReadFile("door-stderr").find(said), std::string::npos)
      << files.ReadFile("door-stderr");
  const std::vector<std::string> log = CrLfLines(files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u) << files.ReadFile("JAMBIK.ERR");
  EXPECT_EQ(log[0].rfind("Jambik: console not published: " + NobodysDir(), 0), 0u) << log[0];
  // The call log the sysop reads says it too.
  EXPECT_NE(files.ReadFile("ZELKVON.LOG").find("console not published: " + NobodysDir()),
            std::string::npos)
      << files.ReadFile("ZELKVON.LOG");
  struct stat after {};
  ASSERT_EQ(lstat(NobodysDir().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, attacker.uid);
  if (S_ISDIR(before.st_mode)) {
    EXPECT_EQ(Entries(NobodysDir()), inside);
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEndConsoleHostile, SquattedSocketDir, ::testing::ValuesIn(kSquats),
                         [](const ::testing::TestParamInfo<Squat>& run) {
                           return std::string(run.param.name);
                         });

// ---- The console's side: a socket of the attacker's where it looks -------

struct Lure {
  const char* name;
  uid_t console;   // who attaches
  bool squatted;   // the attacker's directory under the door user's name
  bool announced;  // attached, with whose door it is said first
};

const Lure kLures[] = {
    // Under the door user's name: never trusted, by that user or by root.
    {"TheDoorsUserInASquattedDirectory", kNobody, true, false},
    {"RootInASquattedDirectory", 0, true, false},
    // The attacker's own directory, with no door of root's for the
    // configuration: root is told whose door it is, and no shell starts.
    {"RootAtTheAttackersOwnDoor", 0, false, true},
};

class ConsoleLure : public EndToEndConsoleHostile, public ::testing::WithParamInterface<Lure> {};

TEST_P(ConsoleLure, NothingIsToldToTheAttackerAndNoShellStarts) {
  const Lure& lure = GetParam();
  const std::string dir =
      lure.squatted ? NobodysDir() : "/tmp/zelkvon-" + std::to_string(attacker.uid);
  AsAttacker([&] { return mkdir(dir.c_str(), lure.squatted ? 0755 : 0700) == 0; });
  FakeDoor fake(attacker, dir + "/" + socketName, files.Path(""));
  ASSERT_TRUE(fake.Ready());

  std::string output;
  const int status = Console(lure.console, true, output);
  EXPECT_FALSE(ShellRan()) << "a shell the sysop never asked for";
  EXPECT_EQ(output.find(kLure) != std::string::npos, lure.announced) << output;
  if (lure.announced) {
    EXPECT_NE(output.find("Attaching to the door of user " + UserName(attacker.uid) + ", process " +
                          std::to_string(fake.pid()) + "."),
              std::string::npos)
        << output;
    EXPECT_NE(fake.Reports().find('E'), std::string::npos) << "the shell was turned down";
  } else {
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("zelkvon: not trusted: " + dir + " "), std::string::npos) << output;
    EXPECT_EQ(fake.Reports().find('A'), std::string::npos)
        << "the attacker heard from the console: " << fake.Reports();
  }

  // The listing shows no made-up door as the door user's own.
  std::string listing;
  Console(lure.console, false, listing);
  const bool listed = listing.find("MADE UP") != std::string::npos;
  EXPECT_EQ(listed, lure.announced) << listing;
  if (listed) {
    EXPECT_NE(listing.find("(door of user " + UserName(attacker.uid) + ")"), std::string::npos)
        << listing;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEndConsoleHostile, ConsoleLure, ::testing::ValuesIn(kLures),
                         [](const ::testing::TestParamInfo<Lure>& run) {
                           return std::string(run.param.name);
                         });

// The door user's own directory left open by mistake, and the attacker's
// live socket planted in it under the node's name: the door closes the
// directory and takes its node's socket back, and its own console attaches.
TEST_F(EndToEndConsoleHostile, APlantInTheDoorsOwnOpenDirectoryIsReplaced) {
  ASSERT_EQ(mkdir(NobodysDir().c_str(), 0777), 0);
  ASSERT_EQ(chown(NobodysDir().c_str(), kNobody, kNobody), 0);
  chmod(NobodysDir().c_str(), 0777);
  FakeDoor fake(attacker, NobodysDir() + "/" + socketName, files.Path(""));
  ASSERT_TRUE(fake.Ready());

  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio);
  options.unprivileged = true;
  options.env = kDefaultPlaces;
  PtyDoor run(options);
  ASSERT_TRUE(run.WaitFor(kMenuEnd, 25)) << run.received();
  struct stat st {};
  ASSERT_EQ(lstat(NobodysDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat((NobodysDir() + "/" + socketName).c_str(), &st), 0);

  std::vector<std::string> env = kDefaultPlaces;
  PtyConsole console(files.Path(""), {config}, 25, 80, kNobody, env);
  EXPECT_TRUE(console.RowStarts(24, "3 (2400E) JOHN SMITH")) << console.output();
  console.Send("\x1d");
  EXPECT_EQ(console.WaitExit(), 0) << console.output();
  EXPECT_EQ(fake.Reports().find('A'), std::string::npos) << fake.Reports();
  run.HangUp();
  EXPECT_EQ(run.WaitExit(10), 0);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR")) << files.ReadFile("JAMBIK.ERR");
}

}  // namespace
