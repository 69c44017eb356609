/*
 * Checks that AppendCallLog adds one dated line per event to ZELKVON.LOG in the directory it is
 * given, passes the same line to syslog, and returns 0 or an error number. The fixture pins the
 * time zone to UTC and gives each test a scratch directory and a syslog path where nothing exists,
 * so the file tests do not depend on the machine's own log. The syslog test leaves that path out
 * and forks a child with a private /dev, which reports through its exit status.
 */
#include "platform/call_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr std::time_t kWhen = 1798057865;  // 2026-12-23 20:31:05 UTC

class CallLogTest : public ::testing::Test {
 protected:
  // Members are built before SetUp runs, so TZ is already UTC here; tzset makes the C library take
  // the new value in.
  void SetUp() override { tzset(); }
  void TearDown() override { tzset(); }
  ScopedEnv tz_{"TZ", "UTC"};
  ScratchDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in declaration
  // order.
  const std::string noSyslog_ = dir_.Path("no-syslog-here");
};

TEST_F(CallLogTest, EachEventIsOneDatedLineWithItsControlBytesReplaced) {
  // Under this umask a file created with mode 0640 would end up 0600, so the creation mode alone
  // cannot give the 0640 expected below.
  const mode_t before = umask(077);
  EXPECT_EQ(AppendCallLog(dir_.Path(""), "accept 127.0.0.1 board ABC caller ALICE@ABC node 1",
                          kWhen, noSyslog_.c_str()),
            0);
  umask(before);
  // The length is passed because the text holds a NUL: without it the string would end after 18
  // bytes and lose the NUL and the x. Each control byte becomes one question mark, so the CR LF
  // cannot start a second line, while the printable [2J stays.
  EXPECT_EQ(AppendCallLog(dir_.Path(""), std::string("caller \x1b[2J\r\nEVE\x9b\x7f\0x", 20),
                          kWhen + 1, noSyslog_.c_str()),
            0);
  EXPECT_EQ(dir_.ReadFile("ZELKVON.LOG"),
            "2026-12-23 20:31:05 accept 127.0.0.1 board ABC caller ALICE@ABC node 1\n"
            "2026-12-23 20:31:06 caller ?[2J??EVE???x\n");
  struct stat st {};
  ASSERT_EQ(stat(dir_.Path("ZELKVON.LOG").c_str(), &st), 0);
  // Made for the door's user and group, whatever the umask.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(CallLogTest, AnExistingLogKeepsItsModeAndIsAppendedTo) {
  dir_.WriteFile("ZELKVON.LOG", "earlier\n");
  // 0600 differs from the 0640 of a fresh log, so a mode reset on append would show.
  chmod(dir_.Path("ZELKVON.LOG").c_str(), 0600);
  EXPECT_EQ(AppendCallLog(dir_.Path(""), "later", kWhen, noSyslog_.c_str()), 0);
  EXPECT_EQ(dir_.ReadFile("ZELKVON.LOG"), "earlier\n2026-12-23 20:31:05 later\n");
  struct stat st {};
  stat(dir_.Path("ZELKVON.LOG").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CallLogTest, NeverWritesThroughALinkNorWaitsOnAFifo) {
  dir_.WriteFile("elsewhere", "untouched\n");
  ASSERT_EQ(symlink(dir_.Path("elsewhere").c_str(), dir_.Path("ZELKVON.LOG").c_str()), 0);
  EXPECT_EQ(AppendCallLog(dir_.Path(""), "x", kWhen, noSyslog_.c_str()), ELOOP);
  EXPECT_EQ(dir_.ReadFile("elsewhere"), "untouched\n");

  unlink(dir_.Path("ZELKVON.LOG").c_str());
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none, so a
  // blocking open would hang here. Which error comes back is left open.
  ASSERT_EQ(mkfifo(dir_.Path("ZELKVON.LOG").c_str(), 0600), 0);
  EXPECT_NE(AppendCallLog(dir_.Path(""), "x", kWhen, noSyslog_.c_str()), 0);
}

TEST_F(CallLogTest, AMissingDirectoryIsAnErrorNotACrash) {
  EXPECT_EQ(AppendCallLog(dir_.Path("none"), "x", kWhen, noSyslog_.c_str()), ENOENT);
}

// The C library's syslog always sends to /dev/log: a child of the test, in
// a mount namespace of its own with a fresh /dev, listens there itself and
// reports what reached it. Exit 0: the line came with the ident.
int SyslogChild(const std::string& dir, bool socketPresent) {
  // Each failing step has its own code from 10 to 19, which the parent prints on a mismatch.
  if (unshare(CLONE_NEWNS) != 0) return 10;
  // Without private propagation the tmpfs mounted next could also appear over the parent's /dev.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 11;
  if (mount("zv-test", "/dev", "tmpfs", 0, "mode=0755") != 0) return 12;
  const int listener = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "/dev/log");
  // Left unbound, the socket creates no /dev/log, which stands for a machine without syslog.
  if (socketPresent && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return 13;
  }
  // The socket is already bound, so the datagram queues there and this one process can send first
  // and receive afterwards.
  if (AppendCallLog(dir, "end ALICE@ABC node 3 quit", kWhen) != 0) return 14;
  if (!socketPresent) return 0;
  pollfd ready{listener, POLLIN, 0};
  if (poll(&ready, 1, 10000) != 1) return 15;
  char message[512] = {};
  const ssize_t n = recv(listener, message, sizeof message - 1, 0);
  if (n <= 0) return 16;
  const std::string text(message, static_cast<size_t>(n));
  if (text.find("zelkvon[") == std::string::npos) return 17;
  if (text.find("]: end ALICE@ABC node 3 quit") == std::string::npos) return 18;
  if (text.find(std::to_string(getpid())) == std::string::npos) return 19;
  return 0;
}

TEST_F(CallLogTest, TheSameLineGoesToSyslogWhenTheMachineHasOne) {
  for (const bool present : {true, false}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit ends the child here, so it neither runs the rest of the test nor the exit handlers
    // inherited from the parent.
    if (child == 0) _exit(SyslogChild(dir_.Path(""), present));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "socket present: " << present;
  }
  // Both children wrote the file as well.
  EXPECT_EQ(dir_.ReadFile("ZELKVON.LOG"),
            "2026-12-23 20:31:05 end ALICE@ABC node 3 quit\n"
            "2026-12-23 20:31:05 end ALICE@ABC node 3 quit\n");
}

}  // namespace
