// The built door with the sysop at its own terminal and the caller on COM1:
// help rows, a chat typed on both sides, and F8.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/door_harness.h"
#include "tests/support/pty_door.h"
#include "tests/support/sysop_support.h"
#include "tests/support/text.h"

namespace {

// What the caller's terminal shows of the bytes: escape sequences and the
// NUL after each piece of text taken out.
std::string Visible(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
    } else if (bytes[i] != '\0') {
      text.push_back(bytes[i]);
    }
  }
  return text;
}

// The door's two terminals, watched until something shows up on them.
class Watch {
 public:
  explicit Watch(PtyDoor& run) : run_(run) {}
  bool Until(const std::function<bool()>& shown, double seconds = 10) {
    return run_.WaitUntil(
        [&] {
          sysop_.Feed(run_.sysopReceived().substr(fed_));
          fed_ = run_.sysopReceived().size();
          return shown();
        },
        seconds);
  }
  bool CallerSees(const std::string& text) {
    return Until([&] { return Visible(run_.received()).find(text) != std::string::npos; });
  }
  bool SysopRowIs(int row, const std::string& text) {
    return Until([&] { return sysop_.Row(row) == text; });
  }
  const SysopTerminal& sysop() const { return sysop_; }

 private:
  PtyDoor& run_;
  SysopTerminal sysop_;
  size_t fed_ = 0;
};

}  // namespace

TEST(EndToEndSysop, HelpRowsChatOnBothTerminalsAndF8) {
  ScratchDir files;  // for its scratch directory and the standard caller
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  PtyDoor::Options options =
      PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")));
  options.sysopTerminal = true;
  PtyDoor run(options);
  Watch watch(run);
  ASSERT_TRUE(run.WaitFor("\x1b[6n")) << run.received();

  run.SendSysop(term::kF10);
  ASSERT_TRUE(watch.CallerSees("Sysop CHAT active at ")) << Visible(run.received());
  ASSERT_TRUE(
      watch.Until([&] { return watch.sysop().Row(1).starts_with("Sysop CHAT active at "); }));

  // Home inside the chat's input: the help rows, arrows as the terminal's glyphs.
  run.SendSysop(term::kHome);
  EXPECT_TRUE(watch.SysopRowIs(24,
                               "3  \u2191 = Add Time     \u2193 = Subtract Time     "
                               "\u2192 = Add Level     \u2190 = Subtract Level"))
      << watch.sysop().Row(24);

  run.SendSysop("hello\r");
  EXPECT_TRUE(watch.SysopRowIs(3, "hello")) << watch.sysop().Row(3);
  EXPECT_TRUE(watch.CallerSees("hello\r\n"));
  run.Send("hi there\r");
  EXPECT_TRUE(watch.SysopRowIs(4, "hi there")) << watch.sysop().Row(4);

  run.SendSysop(term::kEsc);
  ASSERT_TRUE(watch.CallerSees("Sysop CHAT ended at ")) << Visible(run.received());
  ASSERT_TRUE(watch.Until([&] {
    return watch.sysop().Row(25).find("HOME=Help") != std::string::npos;
  })) << watch.sysop().Row(25);
  EXPECT_TRUE(watch.sysop().Row(7).starts_with("Sysop CHAT ended at ")) << watch.sysop().Row(7);
  // A chat inside one minute gives nothing back: the 60 minutes less the
  // minute the clock may have turned since the start.
  const std::string timeLeft = watch.sysop().Row(25).substr(70, 3);
  EXPECT_TRUE(timeLeft == " 60" || timeLeft == " 59") << timeLeft;

  run.SendSysop(term::kF8);
  EXPECT_EQ(run.WaitExit(10), 0);
  EXPECT_NE(Visible(run.received()).find("Thank you for using Zelk Vondo"), std::string::npos);
  EXPECT_NE(Visible(run.received()).find("Please wait while Test Board reloads."),
            std::string::npos);
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[9], "JOHN SMITH");
  EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
  EXPECT_FALSE(files.Exists("JAMBIK.ERR"));
}

// F5 hands the sysop's terminal to a shell in its normal mode, with the
// caller told and the line kept, and redraws the door's screen afterwards.
TEST(EndToEndSysop, ShellOnTheSysopsTerminal) {
  ScratchDir files;
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  PtyDoor::Options options =
      PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")));
  options.sysopTerminal = true;
  PtyDoor run(options);
  Watch watch(run);
  ASSERT_TRUE(run.WaitFor("\x1b[6n")) << run.received();
  ASSERT_TRUE(
      watch.Until([&] { return watch.sysop().Row(24).starts_with("3 (2400E) JOHN SMITH"); }));

  run.SendSysop(term::kF5);
  ASSERT_TRUE(watch.CallerSees("Sysop has exited to DOS ...")) << Visible(run.received());
  // The door gives the terminal back in its normal mode, then starts the shell.
  ASSERT_TRUE(run.WaitForSysop("\x1b[?7h\x1b[?25h\x1b[2J\x1b[H")) << run.sysopReceived();
  run.SendSysop("echo shell-$((6*7))\r");
  // Bytes that beat the mode change to the terminal wait for the next Enter.
  bool answered = run.WaitForSysop("shell-42", 3);
  for (int retry = 0; retry < 3 && !answered; ++retry) {
    run.SendSysop("\r");
    answered = run.WaitForSysop("shell-42", 3);
  }
  ASSERT_TRUE(answered) << run.sysopReceived();
  run.SendSysop("exit\r");
  ASSERT_TRUE(watch.CallerSees("I'm back. Thanks for waiting!")) << Visible(run.received());
  EXPECT_TRUE(watch.CallerSees("Press ENTER to continue"));
  EXPECT_TRUE(watch.SysopRowIs(3, std::string(24, ' ') + "I'm back. Thanks for waiting!"))
      << watch.sysop().Row(3);
  EXPECT_TRUE(watch.sysop().Row(24).starts_with("3 (2400E) JOHN SMITH")) << watch.sysop().Row(24);

  // The line stayed open through the shell: the caller still reaches the door.
  run.SendSysop(term::kF10);
  ASSERT_TRUE(watch.CallerSees("Sysop CHAT active at "));
  run.Send("still on\r");
  EXPECT_TRUE(watch.SysopRowIs(3, "still on")) << watch.sysop().Row(3);
  run.HangUp();
  EXPECT_EQ(run.WaitExit(10), 0);
}
