#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux_services.h"
#include "tests/support/scratch_dir.h"

namespace {

// A pseudo-terminal standing in for COM2; the test holds the board's end.
class PtyLine {
 public:
  PtyLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = ptsname(master_);
    // The board keeps its own end open, as a board's port stays open.
    boardSide_ = open(slave_.c_str(), O_RDWR | O_NOCTTY);
    setenv("ZELKVON_COM2", slave_.c_str(), 1);
  }
  ~PtyLine() {
    unsetenv("ZELKVON_COM2");
    if (boardSide_ >= 0) close(boardSide_);
    if (master_ >= 0) close(master_);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Receive() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  termios Settings() const {
    termios t{};
    tcgetattr(boardSide_, &t);
    return t;
  }
  void SetHupcl() {
    termios t = Settings();
    t.c_cflag |= HUPCL;
    tcsetattr(boardSide_, TCSANOW, &t);
  }
  void HangUp() {
    close(boardSide_);
    boardSide_ = -1;
    close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int boardSide_ = -1;
  std::string slave_;
};

// Polls until the driver has taken in `count` bytes or a second passed.
bool WaitForBytes(LinuxSerialPort& port, int count) {
  for (int i = 0; i < 100 && port.Waiting() < count; ++i) poll(nullptr, 0, 10);
  return port.Waiting() >= count;
}

// A UART's modem lines as its driver reports them. The test drops the
// carrier; a watcher blocked in WaitChange is woken by it, unless the
// driver is one that cannot report changes.
class FakeModemLines : public ModemLines {
 public:
  explicit FakeModemLines(bool reportsChanges) : reportsChanges_(reportsChanges) {}
  bool Get(int, int& lines) override {
    std::lock_guard lock(mutex_);
    ++gets_;
    lines = lines_;
    return true;
  }
  bool WaitChange(int, int) override {
    std::unique_lock lock(mutex_);
    if (!reportsChanges_) return false;
    const int seen = changes_;
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return changes_ != seen || cancelled_; });
    waiting_ = false;
    return !cancelled_;
  }
  void Cancel() override {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  void DropCarrier() {
    std::lock_guard lock(mutex_);
    lines_ &= ~TIOCM_CAR;
    ++changes_;
    changed_.notify_all();
  }
  // Returns once a watcher is blocked waiting for a change.
  void AwaitWatcher() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return waiting_; });
  }
  int Gets() {
    std::lock_guard lock(mutex_);
    return gets_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const bool reportsChanges_;
  int lines_ = TIOCM_CAR | TIOCM_DSR | TIOCM_CTS;
  int changes_ = 0;
  int gets_ = 0;
  bool waiting_ = false;
  bool cancelled_ = false;
};

}  // namespace

TEST(LinuxSerialPort, RawEightBitBothWays) {
  PtyLine line;
  LinuxSerialPort port;
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  EXPECT_FALSE(line.Settings().c_lflag & ICANON);
  EXPECT_TRUE(line.Settings().c_cflag & CRTSCTS);
  line.Type("a\r\xff\x03");
  ASSERT_TRUE(WaitForBytes(port, 4));
  EXPECT_EQ(port.Read(), 'a');
  EXPECT_EQ(port.Read(), '\r');
  EXPECT_EQ(port.Read(), 0xff);
  EXPECT_EQ(port.Read(), 3);
  EXPECT_EQ(port.Read(), -1);
  ASSERT_TRUE(port.Write("hello\n"));
  EXPECT_EQ(line.Receive(), "hello\n");  // no output processing: LF stays LF
  EXPECT_FALSE(port.CarrierLost());
}

TEST(LinuxSerialPort, AReopenKeepsTheLineRawAndReleaseGivesBackTheSettingsWithoutHangingUp) {
  PtyLine line;
  line.SetHupcl();
  LinuxSerialPort port;
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  line.Type("typed while busy");
  poll(nullptr, 0, 50);
  port.Close();
  // Closed between two opens, the line stays raw: nothing the caller types
  // is echoed by the kernel or held back for a line end.
  EXPECT_FALSE(line.Settings().c_lflag & (ICANON | ECHO));
  line.Type(" and while closed");
  EXPECT_EQ(line.Receive(), "");
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  // What the caller typed before and during the close is still there.
  std::string got;
  while (WaitForBytes(port, 1)) got.push_back(static_cast<char>(port.Read()));
  EXPECT_EQ(got, "typed while busy and while closed");
  port.Release();
  EXPECT_TRUE(line.Settings().c_lflag & ICANON);
  EXPECT_FALSE(line.Settings().c_cflag & HUPCL);
}

TEST(LinuxSerialPort, HangUpIsCarrierLoss) {
  PtyLine line;
  LinuxSerialPort port;
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  line.HangUp();
  EXPECT_TRUE(port.CarrierLost());
  EXPECT_FALSE(port.Write("anyone there?"));
}

TEST(LinuxSerialPort, MissingDeviceCannotBeOpened) {
  setenv("ZELKVON_COM3", "/nonexistent/ttyUSB9", 1);
  LinuxSerialPort port;
  EXPECT_FALSE(port.Open(3, 8, 0, 0, 2));
  unsetenv("ZELKVON_COM3");
}

// A port named at something that is no terminal is no line: it is left
// as it was, nothing written into it.
TEST(LinuxSerialPort, WhatIsNoTerminalCannotBeOpened) {
  ScratchDir dir;
  dir.WriteFile("SYSOP.DAT", "IMPORTANT SYSOP DATA\r\n");
  ASSERT_EQ(mkfifo(dir.Path("FIFO").c_str(), 0600), 0);
  for (const std::string& path :
       {dir.Path("SYSOP.DAT"), dir.Path("FIFO"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    setenv("ZELKVON_COM3", path.c_str(), 1);
    LinuxSerialPort port;
    EXPECT_FALSE(port.Open(3, 8, 0, 0, 2));
  }
  unsetenv("ZELKVON_COM3");
  EXPECT_EQ(dir.ReadFile("SYSOP.DAT"), "IMPORTANT SYSOP DATA\r\n");
}

TEST(LinuxSerialPort, ACarrierDropWakesTheWaitWhereTheDriverReportsModemLineChanges) {
  PtyLine line;
  FakeModemLines lines(true);
  LinuxSerialPort port(lines);
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  LinuxClock clock;
  LinuxConsole console(false);
  LinuxWaiter waiter(clock, console, port);
  // Nothing to look at from time to time: the wait is as long as asked.
  EXPECT_EQ(waiter.PollSeconds(60), 60);
  EXPECT_FALSE(port.CarrierLost());
  std::thread uart([&] {
    lines.AwaitWatcher();
    lines.DropCarrier();
  });
  waiter.WaitForInput(60);
  uart.join();
  EXPECT_TRUE(port.CarrierLost());
  // The door's turns ask the recorded state, not the driver.
  const int gets = lines.Gets();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(port.CarrierLost());
  EXPECT_EQ(lines.Gets(), gets);
}

TEST(LinuxSerialPort, WithoutChangeReportsCarrierDetectIsLookedAtEveryTenthOfASecond) {
  PtyLine line;
  FakeModemLines lines(false);
  LinuxSerialPort port(lines);
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  // The watch finds out that the driver cannot report changes, and says so.
  pollfd told{port.WakeFd(), POLLIN, 0};
  ASSERT_EQ(poll(&told, 1, 10000), 1);
  LinuxClock clock;
  LinuxConsole console(false);
  LinuxWaiter waiter(clock, console, port);
  EXPECT_EQ(waiter.PollSeconds(60), 0.1);
  EXPECT_FALSE(port.CarrierLost());
  lines.DropCarrier();
  EXPECT_TRUE(port.CarrierLost());
}

TEST(LinuxSerialPort, WhatTheWaitSeesIsWhatThePortReports) {
  PtyLine line;
  LinuxSerialPort port;
  ASSERT_TRUE(port.Open(2, 8, 0, 0, 2));
  LinuxClock clock;
  LinuxConsole console(false);
  LinuxWaiter waiter(clock, console, port);
  waiter.WaitForInput(0);
  EXPECT_EQ(port.Read(), -1);
  // A key typed after a wait that saw nothing is there after the next one.
  line.Type("ab");
  waiter.WaitForInput(10);
  EXPECT_EQ(port.Read(), 'a');
  EXPECT_EQ(port.Read(), 'b');
  EXPECT_FALSE(port.CarrierLost());
  line.HangUp();
  waiter.WaitForInput(10);
  EXPECT_TRUE(port.CarrierLost());
}

TEST(LinuxSerialPortHandles, WhatABoardHandsDown) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int pty = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  char file[] = "/tmp/zelkvon-handle-XXXXXX";
  const int regular = mkstemp(file);
  unlink(file);
  int closed = dup(pipeFds[0]);
  close(closed);
  // As the board hands them down: open before the door opens anything.
  const std::vector<HandedDown> handedDown = InheritedDescriptors();

  LinuxSerialPort port;
  port.TrustHandedDown(handedDown);
  EXPECT_EQ(port.DescribeHandle(pair[0]), HandleKind::kSocket);
  EXPECT_EQ(port.DescribeHandle(pty), HandleKind::kTerminal);
  EXPECT_EQ(port.DescribeHandle(pipeFds[0]), HandleKind::kOther);
  EXPECT_EQ(port.DescribeHandle(regular), HandleKind::kOther);
  EXPECT_EQ(port.DescribeHandle(closed), HandleKind::kClosed);
  EXPECT_EQ(port.DescribeHandle(-1), HandleKind::kClosed);
  for (const int fd : {pipeFds[0], pipeFds[1], pty, regular}) close(fd);
  close(pair[1]);
  close(pair[0]);
}

TEST(LinuxSerialPortHandles, AHandedDownSocketIsTheLineAndOutlivesAClose) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  {
    LinuxSerialPort port;
    port.UseHandle(3, pair[0]);
    ASSERT_TRUE(port.Open(3, 8, 0, 0, 2));
    EXPECT_TRUE(port.IsSocket());
    ASSERT_EQ(write(pair[1], "hi", 2), 2);
    pollfd p{pair[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_EQ(port.Waiting(), 2);
    EXPECT_EQ(port.Read(), 'h');
    // Closed and opened again, as the idle reopen does: the same descriptor.
    port.Close();
    ASSERT_TRUE(port.Open(3, 8, 0, 0, 2));
    EXPECT_EQ(port.Read(), 'i');
    EXPECT_TRUE(port.Write("ok"));
    char got[2];
    ASSERT_EQ(read(pair[1], got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "ok");
    EXPECT_FALSE(port.CarrierLost());
    close(pair[1]);  // the caller hangs up
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_TRUE(port.CarrierLost());
    port.Release();
  }
  EXPECT_EQ(fcntl(pair[0], F_GETFD), 0) << "the board's descriptor is not the door's to close";
  close(pair[0]);
}

namespace {
std::atomic<int> timeChecks{0};
bool TimeUpAfterFiveChecks() { return ++timeChecks > 5; }
bool TimeUpAlready() { return ++timeChecks > 0; }
}  // namespace

// A caller who takes nothing while the door writes, on a line the board
// handed down blocking: the caller's time running out during the wait ends
// the write as a lost carrier, long before the minute a stalled line is
// given, and the board's descriptor stays blocking.
TEST(LinuxSerialPortHandles, ATimeLimitPassingWhileTheLineTakesNothingEndsTheWrite) {
  for (const bool socket : {true, false}) {
    SCOPED_TRACE(socket ? "a socket" : "a pipe");
    int pair[2];
    ASSERT_EQ(socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, pair) : pipe(pair), 0);
    // The door's end of it: the socket's first end, the pipe's writing end.
    const int doorEnd = socket ? pair[0] : pair[1];
    const int callerEnd = socket ? pair[1] : pair[0];
    LinuxSerialPort port;
    port.UseHandle(3, doorEnd);
    ASSERT_TRUE(port.Open(3, 8, 0, 0, 2));
    timeChecks = 0;
    port.GiveUpWritesWhen(TimeUpAfterFiveChecks);
    // Far more than the line's buffers hold, and nobody reads it.
    const std::string flood(8 << 20, 'x');
    EXPECT_FALSE(port.Write(flood));
    EXPECT_EQ(timeChecks, 6) << "given up at the check that found the time up";
    EXPECT_TRUE(port.CarrierLost());
    port.Release();
    EXPECT_EQ(fcntl(doorEnd, F_GETFL) & O_NONBLOCK, 0);
    close(callerEnd);
    close(doorEnd);
  }
}

// A time already up when the wait began (the farewell being written) is no
// reason to give up: a slow line still gets all of it.
TEST(LinuxSerialPortHandles, AWriteAfterTheTimeRanOutStillWaitsForTheLine) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  LinuxSerialPort port;
  port.UseHandle(3, pair[0]);
  ASSERT_TRUE(port.Open(3, 8, 0, 0, 2));
  timeChecks = 0;
  port.GiveUpWritesWhen(TimeUpAlready);
  const std::string flood(8 << 20, 'x');
  size_t got = 0;
  // The caller reads only once the door has had to wait.
  std::thread caller([&] {
    while (timeChecks == 0) std::this_thread::yield();
    char buf[65536];
    while (got < flood.size()) {
      const ssize_t n = read(pair[1], buf, sizeof buf);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
  });
  EXPECT_TRUE(port.Write(flood));
  caller.join();
  EXPECT_EQ(got, flood.size());
  EXPECT_GT(timeChecks, 0);
  port.Release();
  close(pair[1]);
  close(pair[0]);
}
