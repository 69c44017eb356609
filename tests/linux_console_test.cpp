#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux_services.h"
#include "term/screen.h"
#include "tests/support/pty_door.h"

namespace {

// A pseudo-terminal as this process's standard input and output, the
// sysop's terminal of a door, for as long as the object lives. Nothing is
// asserted meanwhile: a failure printed now would go to that terminal.
class SysopTerminal {
 public:
  SysopTerminal() {
    std::string slavePath;
    master_ = OpenPtyMaster(slavePath);
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    savedIn_ = dup(0);
    savedOut_ = dup(1);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
  }
  ~SysopTerminal() { Restore(); }
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // Types on the terminal and waits until the door's side can read it,
  // without reading it.
  bool Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    pollfd p{0, POLLIN, 0};
    return poll(&p, 1, 5000) == 1;
  }
  // What the door wrote to the terminal since the last call: the test's
  // own mark written behind it ends the read, so nothing waits on a clock.
  std::string Drawn() {
    static constexpr std::string_view kMark = "<mark>";
    std::string got;
    if (write(1, kMark.data(), kMark.size()) != static_cast<ssize_t>(kMark.size())) return got;
    while (got.size() < kMark.size() ||
           got.compare(got.size() - kMark.size(), kMark.size(), kMark) != 0) {
      pollfd p{master_, POLLIN, 0};
      char bytes[4096];
      if (poll(&p, 1, 5000) != 1) return got + "<no mark>";
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n <= 0) return got + "<no mark>";
      got.append(bytes, static_cast<size_t>(n));
    }
    got.resize(got.size() - kMark.size());
    return got;
  }
  void Restore() {
    if (savedIn_ < 0) return;
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
    close(savedIn_);
    close(savedOut_);
    close(master_);
    savedIn_ = -1;
  }

 private:
  int master_ = -1;
  int savedIn_ = -1;
  int savedOut_ = -1;
};

std::string Keys(const std::vector<PcKey>& keys) {
  std::string text;
  for (const PcKey& key : keys) text += key.Code();
  return text;
}

}  // namespace

// One look at the sysop's terminal a turn: the door's wait polls it with
// the line, and until the next wait the keyboard is what that poll saw, as
// the line's own bytes are; a sleep, which does not watch the terminal,
// leaves the next look to the keyboard itself.
TEST(LinuxConsole, TheKeyboardIsWhatTheLastWaitSawUntilTheNextWait) {
  std::vector<PcKey> afterIdleWait, afterNextWait, afterSleep;
  bool attached = false, typed = true;
  {
    SysopTerminal terminal;
    LinuxClock clock;
    LinuxSerialPort port;  // never opened: only the terminal is watched
    LinuxConsole console(true);
    attached = console.Attached();
    LinuxWaiter waiter(clock, console, port);
    waiter.WaitForInput(0);  // nothing typed yet
    typed = terminal.Type("a") && typed;
    console.PollKeys(afterIdleWait);
    waiter.WaitForInput(5);  // returns at once: the key is there
    console.PollKeys(afterNextWait);
    waiter.Sleep(0.001);
    typed = terminal.Type("b") && typed;
    console.PollKeys(afterSleep);
    console.Detach();
    terminal.Restore();
  }
  ASSERT_TRUE(attached);
  ASSERT_TRUE(typed);
  EXPECT_EQ(Keys(afterIdleWait), "");
  EXPECT_EQ(Keys(afterNextWait), "a");
  EXPECT_EQ(Keys(afterSleep), "b");
}

// The local terminal is drawn from a screen only when the screen has
// changed since: a wait that finds the picture as it was writes nothing.
TEST(LinuxConsole, TheTerminalIsDrawnOnlyWhenTheScreenChanged) {
  std::string first, unchanged, changed, other;
  {
    SysopTerminal terminal;
    LinuxConsole console(true);
    terminal.Drawn();  // the terminal set up
    Screen screen;
    screen.Print("hello");
    console.Refresh(screen);
    first = terminal.Drawn();
    console.Refresh(screen);
    unchanged = terminal.Drawn();
    screen.Print("!");
    console.Refresh(screen);
    changed = terminal.Drawn();
    Screen blank;  // another screen (the display turned off): drawn as it is
    console.Refresh(blank);
    other = terminal.Drawn();
    console.Detach();
    terminal.Restore();
  }
  EXPECT_NE(first.find("hello"), std::string::npos) << first;
  EXPECT_EQ(unchanged, "");
  EXPECT_NE(changed.find('!'), std::string::npos) << changed;
  EXPECT_EQ(changed.find("hello"), std::string::npos) << "only the change is drawn: " << changed;
  EXPECT_NE(other, "");
}
