// The service files a sysop installs, run by the real programs: inetd and
// xinetd start the door from the shipped lines for a telnet client that
// calls in and plays a hand, and systemd-analyze verifies the socket units.
// Each daemon runs on a private configuration and a port the kernel picked,
// and is stopped by the test that started it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/socket_place.h"
#include "tests/support/text.h"

namespace fs = std::filesystem;

namespace {

// A loopback port nobody listens on now, as the kernel hands one out.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  close(fd);
  return ntohs(address.sin_port);
}

std::string UserName() {
  const passwd* user = getpwuid(geteuid());
  return user ? user->pw_name : std::to_string(geteuid());
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A shipped service file, pointed at this test's door directory, port and user.
std::string ServiceFile(const std::string& name, const std::string& doorDir, int port) {
  std::string text = Slurp(fs::path(ZELKVON_SOURCE_DIR) / "install" / "services" / name);
  ReplaceAll(text, "/opt/bbs/doors/zelkvon", doorDir);
  ReplaceAll(text, "2323", std::to_string(port));
  for (const char* user : {"\tbbs\t", "= bbs\n", "=bbs\n"}) {
    std::string mine = user;
    ReplaceAll(mine, "bbs", UserName());
    ReplaceAll(text, user, mine);
  }
  return text;
}

// Waits, by inotify on its directory, until `path` holds `text`.
bool WaitForFileText(const std::string& path, const std::string& text, double seconds) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  inotify_add_watch(watch, fs::path(path).parent_path().c_str(),
                    IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
  const double end = SteadySeconds() + seconds;
  bool found = false;
  while (!(found = Slurp(path).find(text) != std::string::npos)) {
    const double left = end - SteadySeconds();
    if (left <= 0) break;
    pollfd p{watch, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left * 1000) + 1);
    char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
  }
  close(watch);
  return found;
}

// A daemon in the foreground, its output in `log`; stopped and reaped at
// the end. The doors it starts publish their consoles in this test's own
// places, as every door a test starts does.
class Daemon {
 public:
  Daemon(const std::vector<std::string>& argv, const std::string& log) {
    UseSocketPlace(geteuid());
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(out, 1);
      dup2(out, 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      setsid();
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Daemon() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

 private:
  pid_t pid_ = -1;
};

// A door directory as make install lays one out for node 1: the start
// script, the door beside it, a standard caller's DOOR.SYS on COM1.
struct DoorDirectory {
  DoorDirectory() {
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
    files.WriteFile("NODE1.CFG", files.Path("DOOR.SYS") + "\r\nBoard\r\nSam\r\nSysop\r\n");
    fs::copy_file(fs::path(ZELKVON_SOURCE_DIR) / "install" / "zelkvon.sh",
                  files.Path("zelkvon.sh"));
    chmod(files.Path("zelkvon.sh").c_str(), 0755);
    fs::create_symlink(DoorBinary(), files.Path("zelkvon"));
  }
  std::string Dir() const { return fs::path(files.Path("zelkvon")).parent_path().string(); }
  // The call as a telnet client on `port` makes it, then what the door left.
  void CallAndPlay(int port) const {
    PtyDoor::Options options;
    options.line = PtyDoor::Line::kTelnetTo;
    options.telnetPort = port;
    PtyDoor caller(options);
    ASSERT_EQ(PlayAHandAndQuit(caller), "") << caller.received();
    // The door ended the call: the client saw the connection close.
    EXPECT_NE(caller.WaitExit(20), -1);
    EXPECT_TRUE(caller.received().find("Connection closed by foreign host") != std::string::npos)
        << caller.received();
    EXPECT_FALSE(files.Exists("JAMBIK.ERR")) << files.ReadFile("JAMBIK.ERR");
    const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
    ASSERT_EQ(back.size(), 52u);
    EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
  }

  ScratchDir files;
};

std::string Superserver(const char* name) {
  return std::string(ZELKVON_SOURCE_DIR) + "/.deps/" + name + "/usr/sbin/" + name;
}

TEST(Services, InetdStartsTheDoorFromTheShippedLineForATelnetCaller) {
  DoorDirectory door;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  std::string line = ServiceFile("inetd.conf", door.Dir(), port);
  // inetd listens on every address unless the line names one.
  ReplaceAll(line, "\n" + std::to_string(port) + "\t",
             "\n127.0.0.1:" + std::to_string(port) + "\t");
  ASSERT_NE(line.find("127.0.0.1:"), std::string::npos) << line;
  door.files.WriteFile("inetd.conf", line);
  const std::string log = door.files.Path("inetd.log");
  Daemon inetd({Superserver("inetutils-inetd"), "-d", "--pidfile=" + door.files.Path("inetd.pid"),
                door.files.Path("inetd.conf")},
               log);
  ASSERT_TRUE(WaitForFileText(log, "registered", 20)) << Slurp(log);
  door.CallAndPlay(port);
}

TEST(Services, XinetdStartsTheDoorFromTheShippedEntryForATelnetCaller) {
  DoorDirectory door;
  const int port = FreePort();
  ASSERT_GT(port, 0);
  std::string entry = ServiceFile("xinetd.zelkvon", door.Dir(), port);
  // xinetd hands its servers no environment but what an entry names.
  std::string env;
  for (const std::string& place : SocketPlaceEnv(geteuid())) env += " " + place;
  ReplaceAll(entry, "\tdisable\t\t= no\n",
             "\tdisable\t\t= no\n\tbind\t\t= 127.0.0.1\n\tenv\t\t=" + env + "\n");
  ASSERT_NE(entry.find("127.0.0.1"), std::string::npos) << entry;
  door.files.WriteFile("xinetd.conf", entry);
  const std::string log = door.files.Path("xinetd.log");
  Daemon xinetd({Superserver("xinetd"), "-dontfork", "-filelog", log, "-f",
                 door.files.Path("xinetd.conf"), "-pidfile", door.files.Path("xinetd.pid")},
                log);
  ASSERT_TRUE(WaitForFileText(log, "Started working: 1 available service", 20)) << Slurp(log);
  door.CallAndPlay(port);
}

// systemd is not this machine's init, so the units are checked, not started:
// every key known, the socket's service found, the start script runnable.
TEST(Services, TheSystemdSocketUnitsVerify) {
  DoorDirectory door;
  for (const char* unit : {"zelkvon.socket", "zelkvon@.service"}) {
    door.files.WriteFile(unit, ServiceFile(unit, door.Dir(), 2323));
  }
  EXPECT_NE(door.files.ReadFile("zelkvon.socket").find("\nAccept=yes\n"), std::string::npos);
  Invocation verify;
  verify.argv = {"/usr/bin/env", "systemd-analyze", "verify", door.files.Path("zelkvon.socket"),
                 door.files.Path("zelkvon@.service")};
  const CommandRun run = RunCommand(verify);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("zelkvon"), std::string::npos) << run.err;

  // The check can fail: a start script that is not there is found out.
  fs::remove(door.files.Path("zelkvon.sh"));
  EXPECT_NE(RunCommand(verify).status, 0);
}

}  // namespace
