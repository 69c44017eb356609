// The door's side of the console socket against a real socket in a
// scratch directory, with the test playing the attaching terminal.
#include "console/console_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_socket.h"
#include "console/console_wire.h"
#include "tests/support/scoped_env.h"

namespace {

using wire::Message;
using wire::Type;

class ScratchDir {
 public:
  ScratchDir() {
    char templ[] = "/tmp/zelkvon-console-XXXXXX";
    path_ = mkdtemp(templ);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The attaching terminal's end of one connection. Every wait for the door
// serves the door in between, as its own wait would.
class Peer {
 public:
  Peer(ConsoleServer& door, const std::string& path) : door_(door) { fd_ = ConnectTo(path); }
  ~Peer() { Close(); }
  bool Connected() const { return fd_ >= 0; }
  void Send(Type type, std::string_view payload = {}) {
    const std::string bytes = wire::Encode(type, payload);
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // The next message; false when the door closed the connection first.
  bool Next(Message& m) {
    for (int turns = 0; turns < 200; ++turns) {
      if (reader_.Next(m)) return true;
      std::vector<PcKey> keys;
      door_.Service(keys);
      door_keys.insert(door_keys.end(), keys.begin(), keys.end());
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char bytes[65536];
      const ssize_t n = recv(fd_, bytes, sizeof bytes, 0);
      if (n <= 0) return false;
      reader_.Feed(std::string_view(bytes, static_cast<size_t>(n)));
    }
    return false;
  }
  // Reads until a message of `type`, applying screens to `mirror` on the way.
  bool Until(Type type, Message& m) {
    while (Next(m)) {
      if (m.type == Type::kScreen) {
        EXPECT_TRUE(wire::ApplyScreen(m.payload, mirror));
      }
      if (m.type == type) return true;
    }
    return false;
  }
  bool Attach(std::string_view tty = "/dev/pts/7") {
    Send(Type::kAttach, tty);
    Message m;
    return Next(m) && m.type == Type::kWelcome;
  }
  int fd() const { return fd_; }

  Screen mirror;
  std::vector<PcKey> door_keys;  // what the door took in while this peer waited

 private:
  ConsoleServer& door_;
  int fd_ = -1;
  wire::Reader reader_;
};

// The keys the door takes in until `count` have come.
std::vector<PcKey> DoorKeys(ConsoleServer& door, size_t count) {
  std::vector<PcKey> keys;
  for (int turns = 0; turns < 200 && keys.size() < count; ++turns) {
    std::vector<pollfd> fds;
    door.AddPollFds(fds);
    poll(fds.data(), fds.size(), 10);
    door.Service(keys);
  }
  return keys;
}

// Serves the door, as its wait would, until `done` holds; false if it never does.
template <typename Done>
bool ServeUntil(ConsoleServer& door, Done done) {
  for (int turns = 0; turns < 100; ++turns) {
    if (done()) return true;
    std::vector<pollfd> fds;
    door.AddPollFds(fds);
    poll(fds.data(), fds.size(), 100);
    std::vector<PcKey> keys;
    door.Service(keys);
  }
  return done();
}

Screen DoorScreen(std::string_view text) {
  Screen s;
  s.Locate(3, 1);
  s.SetColors(10, 0);
  s.Print(text);
  return s;
}

class ConsoleServerTest : public ::testing::Test {
 protected:
  ConsoleServerTest() : door(dir.path(), geteuid()) {
    config = dir.path() + "/NODE3.CFG";
    EXPECT_TRUE(door.Publish(config));
  }
  ScratchDir dir;
  ConsoleServer door;
  std::string config;
};

TEST_F(ConsoleServerTest, KeysInScreenOutAndADetachLeavesTheDoorFree) {
  Peer console(door, door.SocketPath());
  ASSERT_TRUE(console.Attach());
  EXPECT_TRUE(door.Attached());

  Screen screen = DoorScreen("Amount of Wager:");
  door.Refresh(screen);
  Message m;
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_EQ(console.mirror.RowText(3), "Amount of Wager:");
  screen.Print("25");
  door.Refresh(screen);
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_TRUE(console.mirror == screen);
  EXPECT_EQ(console.mirror.Col(), 19);

  const std::vector<PcKey> typed = {{0, scan::kUp, 0}, {'y', 0, 0}};
  console.Send(Type::kKeys, wire::EncodeKeys(typed));
  EXPECT_EQ(DoorKeys(door, 2), typed);

  console.Send(Type::kDetach);
  EXPECT_TRUE(ServeUntil(door, [&] { return !door.Attached(); }));
  // The console is free again for the next attach, which gets the whole screen.
  Peer again(door, door.SocketPath());
  ASSERT_TRUE(again.Attach());
  door.Refresh(screen);
  ASSERT_TRUE(again.Until(Type::kScreen, m));
  EXPECT_TRUE(again.mirror == screen);
}

// Nobody watching, the door keeps no copy of its screen; the console that
// attaches later still gets the whole of it at the door's next refresh,
// and a refresh of a screen it already has sends it nothing.
TEST_F(ConsoleServerTest, AConsoleAttachingLaterGetsTheScreenNobodyWatched) {
  Screen screen = DoorScreen("Amount of Wager:");
  door.Refresh(screen);
  screen.Print("10");
  door.Refresh(screen);
  Peer console(door, door.SocketPath());
  ASSERT_TRUE(console.Attach());
  door.Refresh(screen);  // the same version as before the attach
  Message m;
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_TRUE(console.mirror == screen);
  EXPECT_EQ(console.mirror.RowText(3), "Amount of Wager:10");

  door.Refresh(screen);  // nothing new: no message
  screen.Print("0");
  door.Refresh(screen);
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_EQ(console.mirror.RowText(3), "Amount of Wager:100") << "a message with nothing new";
}

// The first screen an attached console gets is whole and is drawn anew;
// then only changes come, until the sysop's Ctrl-L there or the door (its
// display back on) asks for the whole screen again. A console that goes
// away is reported once, for a chat to end.
TEST_F(ConsoleServerTest, WholeScreensOnAttachOnCtrlLAndOnRedrawAndTheLossReportedOnce) {
  Peer console(door, door.SocketPath());
  ASSERT_TRUE(console.Attach());
  Screen screen = DoorScreen("Amount of Wager:");
  door.Refresh(screen);
  Message m;
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_TRUE(wire::WholeScreen(m.payload));
  screen.Print("2");
  door.Refresh(screen);
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_FALSE(wire::WholeScreen(m.payload));

  // Ctrl-L at the console: the door's screen, all of it, though nothing changed.
  console.mirror = Screen{};
  console.Send(Type::kRedraw);
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_TRUE(wire::WholeScreen(m.payload));
  EXPECT_TRUE(console.mirror == screen);

  console.mirror = Screen{};
  door.Redraw();
  door.Refresh(screen);
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_TRUE(wire::WholeScreen(m.payload));
  EXPECT_TRUE(console.mirror == screen);

  EXPECT_FALSE(door.TakeLost());
  console.Close();
  EXPECT_TRUE(ServeUntil(door, [&] { return !door.Attached(); }));
  EXPECT_TRUE(door.TakeLost());
  EXPECT_FALSE(door.TakeLost()) << "reported once";
}

// The keyboard is read far more often than the socket has anything: the
// door looks at the socket only after a wait saw it ready, and then misses
// nothing.
TEST_F(ConsoleServerTest, TheSocketIsServedWhenAWaitSawItReady) {
  std::vector<PcKey> keys;
  door.ServiceIfDue(keys);  // before any wait: served
  Peer console(door, door.SocketPath());
  console.Send(Type::kAttach, "/dev/pts/7");
  door.ServiceIfDue(keys);
  EXPECT_FALSE(door.Attached()) << "no wait has seen the connection yet";
  const std::vector<PcKey> typed = {{'q', 0, 0}};
  bool sent = false;
  for (int turns = 0; turns < 50 && keys.empty(); ++turns) {
    if (door.Attached() && !sent) {
      console.Send(Type::kKeys, wire::EncodeKeys(typed));
      sent = true;
    }
    std::vector<pollfd> fds;
    door.AddPollFds(fds);
    poll(fds.data(), fds.size(), 100);
    door.NoteReady(fds);
    door.ServiceIfDue(keys);
  }
  EXPECT_TRUE(door.Attached());
  EXPECT_EQ(keys, typed);
}

TEST_F(ConsoleServerTest, ASecondAttachIsToldWhoHoldsTheConsole) {
  Peer first(door, door.SocketPath());
  ASSERT_TRUE(first.Attach("/dev/pts/7"));
  Peer second(door, door.SocketPath());
  second.Send(Type::kAttach, "/dev/pts/9");
  Message m;
  ASSERT_TRUE(second.Next(m));
  ASSERT_EQ(m.type, Type::kBusy);
  EXPECT_EQ(m.payload,
            UserName(geteuid()) + " (process " + std::to_string(getpid()) + ") on /dev/pts/7");
  EXPECT_FALSE(second.Next(m)) << "the door closes the refused connection";
  EXPECT_TRUE(door.Attached()) << "the first console keeps it";

  // The door's own terminal holds it the same way.
  first.Send(Type::kDetach);
  ASSERT_TRUE(ServeUntil(door, [&] { return !door.Attached(); }));
  door.SetHolder("the door's own terminal /dev/pts/2");
  Peer third(door, door.SocketPath());
  third.Send(Type::kAttach, "/dev/pts/9");
  ASSERT_TRUE(third.Next(m));
  EXPECT_EQ(m.type, Type::kBusy);
  EXPECT_EQ(m.payload, "the door's own terminal /dev/pts/2");
}

TEST_F(ConsoleServerTest, AListingQueryAnswersWithoutAttaching) {
  door.SetInfo(3, "JOHN SMITH", 58);
  Peer query(door, door.SocketPath());
  query.Send(Type::kQuery);
  Message m;
  ASSERT_TRUE(query.Next(m));
  ASSERT_EQ(m.type, Type::kInfo);
  wire::Info info;
  ASSERT_TRUE(wire::DecodeInfo(m.payload, info));
  EXPECT_EQ(info.node, 3);
  EXPECT_EQ(info.caller, "JOHN SMITH");
  EXPECT_EQ(info.timeLeft, 58);
  EXPECT_EQ(info.config, AbsoluteConfigPath(config));
  EXPECT_EQ(info.directory, std::filesystem::current_path().string());
  EXPECT_FALSE(door.Attached());
}

// Every listing connects to every door at once: a burst of them, more than
// a short queue holds, is answered whole, and an attach among them still
// gets the console.
TEST_F(ConsoleServerTest, ABurstOfListingsIsAnsweredWholeAndAnAttachAmongThemGetsIn) {
  door.SetInfo(3, "JOHN SMITH", 58);
  constexpr int kListings = 40;
  std::vector<int> fds;
  for (int i = 0; i < kListings; ++i) {
    const int fd = ConnectTo(door.SocketPath(), true);
    ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
    const std::string bytes = wire::Encode(i == kListings / 2 ? Type::kAttach : Type::kQuery,
                                           i == kListings / 2 ? "/dev/pts/7" : "");
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    fds.push_back(fd);
  }
  std::vector<PcKey> keys;
  door.Service(keys);  // one turn of the door's wait
  for (int i = 0; i < kListings; ++i) {
    SCOPED_TRACE(i);
    pollfd p{fds[i], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    char bytes[4096];
    const ssize_t n = recv(fds[i], bytes, sizeof bytes, 0);
    ASSERT_GT(n, 0);
    wire::Reader reader;
    reader.Feed(std::string_view(bytes, static_cast<size_t>(n)));
    Message m;
    ASSERT_TRUE(reader.Next(m));
    EXPECT_EQ(m.type, i == kListings / 2 ? Type::kWelcome : Type::kInfo);
    close(fds[i]);
  }
  EXPECT_TRUE(door.Attached());
}

// A sysop detaches and attaches again at once: the new attach, served in
// the same turn as the detach, gets the console.
TEST_F(ConsoleServerTest, AnAttachRightAfterADetachGetsTheConsole) {
  Peer first(door, door.SocketPath());
  ASSERT_TRUE(first.Attach());
  first.Send(Type::kDetach);
  first.Close();
  Peer again(door, door.SocketPath());
  again.Send(Type::kAttach, "/dev/pts/8");
  Message m;
  ASSERT_TRUE(again.Next(m));
  EXPECT_EQ(m.type, Type::kWelcome);
}

TEST_F(ConsoleServerTest, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) {
    // Not root: a door that belongs to someone else refuses us.
    ConsoleServer other(dir.path() + "/other", geteuid() + 1);
    ASSERT_TRUE(other.Publish(config));
    Peer peer(other, other.SocketPath());
    peer.Send(Type::kAttach, "/dev/pts/9");
    Message m;
    ASSERT_TRUE(peer.Next(m));
    EXPECT_EQ(m.type, Type::kRefused);
    EXPECT_NE(m.payload.find("may attach"), std::string::npos) << m.payload;
    EXPECT_FALSE(other.Attached());
    return;
  }
  // Root: a child that becomes nobody tries it. The directory and socket
  // are opened up so that only the credential check stands in its way.
  chmod(dir.path().c_str(), 0755);
  chmod(door.SocketPath().c_str(), 0777);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = ConnectTo(door.SocketPath());
    if (fd < 0) _exit(3);
    const std::string hello = wire::Encode(Type::kAttach, "/dev/pts/9");
    // The door may have answered and closed before this arrives.
    [[maybe_unused]] const ssize_t sent = send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    char bytes[512];
    ssize_t got = 0;
    std::string all;
    while ((got = recv(fd, bytes, sizeof bytes, 0)) > 0)
      all.append(bytes, static_cast<size_t>(got));
    [[maybe_unused]] const ssize_t n = write(report[1], all.data(), all.size());
    _exit(0);
  }
  close(report[1]);
  std::string answer;
  for (;;) {
    std::vector<pollfd> fds;
    door.AddPollFds(fds);
    fds.push_back({report[0], POLLIN, 0});
    poll(fds.data(), fds.size(), 1000);
    std::vector<PcKey> keys;
    door.Service(keys);
    if (fds.back().revents) {
      char bytes[512];
      const ssize_t n = read(report[0], bytes, sizeof bytes);
      if (n <= 0) break;
      answer.append(bytes, static_cast<size_t>(n));
    }
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  wire::Reader reader;
  reader.Feed(answer);
  Message m;
  ASSERT_TRUE(reader.Next(m));
  EXPECT_EQ(m.type, Type::kRefused);
  EXPECT_NE(m.payload.find("may attach"), std::string::npos) << m.payload;
  EXPECT_FALSE(door.Attached());
}

TEST_F(ConsoleServerTest, TheShellRunsAtTheConsoleAndAVanishedConsoleEndsIt) {
  Peer console(door, door.SocketPath());
  ASSERT_TRUE(console.Attach());
  door.Refresh(DoorScreen("before the shell"));
  ASSERT_TRUE(door.StartShell());
  EXPECT_FALSE(door.ShellOver());
  Message m;
  ASSERT_TRUE(console.Until(Type::kShell, m));
  EXPECT_EQ(console.mirror.RowText(3), "before the shell")
      << "the screen goes out before the shell";
  // While the shell runs nothing is drawn over it.
  door.Refresh(DoorScreen("drawn during the shell"));
  console.Send(Type::kShellDone);
  EXPECT_TRUE(ServeUntil(door, [&] { return door.ShellOver(); }));
  ASSERT_TRUE(console.Until(Type::kScreen, m));
  EXPECT_EQ(console.mirror.RowText(3), "drawn during the shell");

  // The caller hangs up during a shell: the console is told to end it.
  ASSERT_TRUE(door.StartShell());
  door.EndShell();
  EXPECT_TRUE(door.ShellOver());
  ASSERT_TRUE(console.Until(Type::kShellEnd, m));

  // A console that goes away in a shell leaves the door headless, shell over.
  ASSERT_TRUE(door.StartShell());
  console.Close();
  EXPECT_TRUE(ServeUntil(door, [&] { return !door.Attached(); }));
  EXPECT_TRUE(door.ShellOver());
}

TEST_F(ConsoleServerTest, AStalledConsoleNeverHoldsTheDoorAndGetsTheNewestScreen) {
  Peer console(door, door.SocketPath());
  ASSERT_TRUE(console.Attach());
  // Far more screens than the socket holds while the console reads nothing.
  Screen screen;
  for (int i = 0; i < 400; ++i) {
    screen = Screen{};
    screen.SetColors(i % 16, (i / 16) % 8);
    for (int r = 1; r <= 23; ++r) {
      screen.Locate(r, 1);
      screen.Print("screen " + std::to_string(i) +
                   std::string(60, static_cast<char>('a' + i % 26)));
    }
    door.Refresh(screen);
  }
  Message m;
  while (!(console.mirror == screen) && console.Until(Type::kScreen, m)) {
  }
  EXPECT_TRUE(console.mirror == screen);
  EXPECT_EQ(console.mirror.RowText(1).substr(0, 10), "screen 399");
}

TEST(ConsoleSocket, PrivateStaleReplacedLiveKeptAndRemovedAtTheEnd) {
  ScratchDir dir;
  const std::string runtime = dir.path() + "/run";
  const std::string config = dir.path() + "/NODE1.CFG";
  const std::string path = runtime + "/" + ConsoleSocketName(AbsoluteConfigPath(config));
  ASSERT_TRUE(PrivateDirReady(runtime));

  // A door killed earlier left its socket behind.
  const int stale = ListenAt(path);
  ASSERT_GE(stale, 0);
  close(stale);
  ASSERT_TRUE(std::filesystem::exists(path));

  auto first = std::make_unique<ConsoleServer>(runtime, geteuid());
  ASSERT_TRUE(first->Publish(config)) << "a stale socket is replaced";
  EXPECT_EQ(first->SocketPath(), path);
  struct stat st {};
  ASSERT_EQ(lstat(runtime.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may reach it";

  ConsoleServer second(runtime, geteuid());
  EXPECT_FALSE(second.Publish(config)) << "a live door's socket is not taken";
  first->Withdraw("bye");
  EXPECT_FALSE(std::filesystem::exists(path));

  // A door that ends after another took its node's socket leaves that one.
  ConsoleServer old(runtime, geteuid());
  ASSERT_TRUE(old.Publish(config));
  std::filesystem::remove(path);
  ConsoleServer later(runtime, geteuid());
  ASSERT_TRUE(later.Publish(config));
  old.Withdraw("bye");
  EXPECT_TRUE(std::filesystem::exists(path));

  // A directory others can enter is made private; one of another kind is refused.
  const std::string open = dir.path() + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  chmod(open.c_str(), 0777);
  EXPECT_TRUE(PrivateDirReady(open));
  ASSERT_EQ(lstat(open.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink(open.c_str(), link.c_str()), 0);
  EXPECT_FALSE(PrivateDirReady(link));
}

// The door publishes in the system's runtime directory for its user when
// that is private, else (as root) in /run, else under TMPDIR; a runtime
// directory others can enter is passed over.
TEST(ConsoleSocket, PublishesWhereNobodyElseCanBeFirst) {
  ScratchDir dir;
  const std::string runtime = dir.path() + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  const std::string tmp = dir.path() + "/tmp";
  const std::string me = std::to_string(geteuid());
  const std::vector<std::string> last = {tmp + "/zelkvon-" + me};
  const std::vector<std::string> rootsOwn = {"/run/zelkvon"};
  std::vector<std::string> fallback = geteuid() == 0 ? rootsOwn : std::vector<std::string>{};
  fallback.insert(fallback.end(), last.begin(), last.end());
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.c_str());
    std::vector<std::string> expected = {runtime + "/zelkvon"};
    expected.insert(expected.end(), fallback.begin(), fallback.end());
    EXPECT_EQ(PublishDirs(), expected);
    chmod(runtime.c_str(), 0755);
    EXPECT_EQ(PublishDirs(), fallback) << "a runtime directory others can enter is not used";
  }
  ScopedEnv none("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(PublishDirs(), fallback);
  EXPECT_EQ(TmpSocketDir(1000), tmp + "/zelkvon-1000");
}

// What a directory must be before a door publishes in it or a console
// trusts it, and what the sysop is told when it is not.
TEST(ConsoleSocket, DirFaultNamesWhatIsWrong) {
  ScratchDir dir;
  const std::string good = dir.path() + "/good";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  const std::string open = dir.path() + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  chmod(open.c_str(), 0755);
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  const std::string file = dir.path() + "/file";
  ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
  struct Case {
    std::string path;
    uid_t owner;
    std::string fault;
  };
  const Case cases[] = {
      {good, geteuid(), ""},
      {open, geteuid(), open + " is open to other users (mode 0755)"},
      {link, geteuid(), link + " is a link"},
      {file, geteuid(), file + " is not a directory"},
      {good, geteuid() + 1,
       good + " belongs to user " + UserName(geteuid()) + ", not " + UserName(geteuid() + 1)},
      {dir.path() + "/none", geteuid(), dir.path() + "/none: No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(DirFault(c.path, c.owner), c.fault) << c.path;
}

TEST(ConsoleSocket, NamesDifferPerConfigurationAndStayStable) {
  EXPECT_EQ(ConsoleSocketName("/srv/door/NODE1.CFG"), ConsoleSocketName("/srv/door/NODE1.CFG"));
  EXPECT_NE(ConsoleSocketName("/srv/door/NODE1.CFG"), ConsoleSocketName("/srv/door/NODE2.CFG"));
  // A relative name means the file in the current directory.
  EXPECT_EQ(AbsoluteConfigPath("NO-SUCH.CFG"),
            std::filesystem::current_path().string() + "/NO-SUCH.CFG");
}

}  // namespace
