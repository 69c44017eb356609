#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/linux_services.h"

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
