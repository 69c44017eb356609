#include "frame/input.h"

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/host.h"
#include "runtime/port.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"

namespace {

// Starts the frame for the standard caller, then reads one answer.
class InputTest : public ::testing::Test {
 protected:
  void Start(bool remote = true) {
    h.PrepareCaller(remote);
    ASSERT_FALSE(h.Run(DoorInit));
    h.port.sent.clear();
    h.port.writes.clear();
  }
  bool Read(int maxLen, int timeLimit) {
    return h.Run([&] { GetInput(maxLen, timeLimit); });
  }
  DoorHarness h;
};

}  // namespace

TEST_F(InputTest, OneKeyAnswersEndAtOnceOrOnEnter) {
  Start();
  h.Caller("b");
  ASSERT_FALSE(Read(1, 0));
  EXPECT_EQ(door.inputText, "b");
  EXPECT_EQ(h.port.sent.substr(h.port.sent.size() - 2), "\r\n");

  h.Caller("\r");
  ASSERT_FALSE(Read(1, 0));
  EXPECT_EQ(door.inputText, "");

  door.noNewlineOnce = 1;
  h.port.sent.clear();
  h.Caller("x");
  ASSERT_FALSE(Read(1, 0));
  EXPECT_EQ(door.noNewlineOnce, 0);
  EXPECT_EQ(h.port.sent.find("\r\n"), std::string::npos);
}

TEST_F(InputTest, WagerLengthAnswers) {
  Start();
  h.Caller("5\r");
  ASSERT_FALSE(Read(2, 120));
  EXPECT_EQ(door.inputText, "5");
  h.Caller("123");
  ASSERT_FALSE(Read(2, 120));
  EXPECT_EQ(door.inputText, "12");
  EXPECT_TRUE(PortInputPending());  // the third byte waits for the next read
}

TEST_F(InputTest, OnlyBytes31To126AreCharacters) {
  Start();
  std::string typed;
  std::string accepted;
  for (int b = 1; b < 256; ++b) {
    // Backspace, Enter and DEL; no blank, so no wrap.
    if (b == 8 || b == 13 || b == 32 || b == 127) continue;
    typed.push_back(static_cast<char>(b));
    if (b >= 31 && b <= 126) accepted.push_back(static_cast<char>(b));
  }
  h.Caller(typed + "\r");
  ASSERT_FALSE(Read(0, 0));
  EXPECT_EQ(door.inputText, accepted);
}

// Byte 8, and DEL (127), which most of today's terminals send for the key.
TEST(InputBackspace, ErasesOnBothScreens) {
  for (const std::string backspace : {"\b", "\x7f"}) {
    SCOPED_TRACE(static_cast<int>(backspace[0]));
    DoorHarness h;
    h.PrepareCaller(true);
    ASSERT_FALSE(h.Run(DoorInit));
    h.port.sent.clear();
    door.curRow = 5;
    door.curCol = 10;
    h.Caller(backspace).Caller("ab").Caller(backspace).Caller("\r");
    ASSERT_FALSE(h.Run([] { GetInput(0, 0); }));
    EXPECT_EQ(door.inputText, "a");
    EXPECT_EQ(h.screen().RowText(5), std::string(9, ' ') + "a");
    // Nothing was sent for the backspace on the empty answer.
    EXPECT_EQ(h.port.sent.find("\b \b"), h.port.sent.rfind("\b \b"));
    EXPECT_NE(h.port.sent.find("\b \b"), std::string::npos);
    EXPECT_EQ(h.port.sent.find('\x7f'), std::string::npos) << "DEL is never echoed";
  }
}

TEST_F(InputTest, DelCorrectsAWager) {
  Start();
  h.Caller("1\x7f").Caller("0\r");
  ASSERT_FALSE(Read(2, 120));
  EXPECT_EQ(door.inputText, "0");
  h.Caller(
      "1\x7f"
      "25");
  ASSERT_FALSE(Read(2, 120));
  EXPECT_EQ(door.inputText, "25");
}

TEST_F(InputTest, SysopTypesInCyanAndEscOnlyEndsAChat) {
  Start();
  door.curRow = 3;
  door.curCol = 1;
  h.Sysop(term::kEsc).Sysop("hi\r");
  ASSERT_FALSE(Read(0, 0));
  EXPECT_EQ(door.inputText, "hi");
  EXPECT_EQ(h.screen().At(3, 1).attr, 11);

  door.chatActive = 1;
  h.Caller("\x1b").Sysop(term::kEsc);
  ASSERT_FALSE(Read(0, 0));
  EXPECT_EQ(door.inputText, "\x1b");
}

TEST_F(InputTest, ArrowKeysMoveTimeAndLevelWithoutBounds) {
  Start();
  door.securityLevel = 0;
  h.Sysop(term::kUp).Sysop(term::kUp).Sysop(term::kDown).Sysop(term::kLeft).Sysop("\r");
  ASSERT_FALSE(Read(0, 0));
  EXPECT_EQ(door.timeAdjust, -5);
  EXPECT_EQ(door.securityLevel, -1);
  EXPECT_EQ(door.timeLeftNow, 65);
}

TEST_F(InputTest, LastWordWrapsToTheNextLine) {
  Start();
  door.curRow = 5;
  door.curCol = 70;
  h.Caller("abc defgh");  // 'h' lands in column 78, leaving the cursor at 79
  ASSERT_FALSE(Read(0, 0));
  EXPECT_EQ(door.inputText, "abc defgh");
  EXPECT_EQ(h.screen().RowText(5), std::string(69, ' ') + "abc");
  EXPECT_EQ(h.screen().RowText(6), "defgh");
  EXPECT_EQ(door.curRow, 6);
  EXPECT_EQ(door.curCol, 6);
}

TEST_F(InputTest, TimeLimitAcrossMidnight) {
  h.clock.Set(2026, 12, 22, 23, 59, 30);
  Start();
  const double before = h.clock.Monotonic();
  ASSERT_FALSE(Read(1, 120));
  EXPECT_EQ(door.inputText, "-1");
  EXPECT_NEAR(h.clock.Monotonic() - before, 120, 0.5);
  EXPECT_EQ(DateText(), "12-23-2026");
}

// A fresh door for every row.
TEST(Input, IdleTimeoutMessages) {
  struct Case {
    int setting;
    const char* shown;
  };
  for (const Case& c : {Case{120, "2.0"}, Case{90, "1.50"}, Case{65, "1.8"}, Case{30, "5.0"}}) {
    SCOPED_TRACE(c.setting);
    DoorHarness h2;
    h2.PrepareCaller(false);
    door.idleTimeoutSeconds = static_cast<int16_t>(c.setting);
    EXPECT_TRUE(h2.Run([] {
      DoorInit();
      GetInput(1, 0);
    }));
    const std::string text = std::string("Keyboard timeout after ") + c.shown + " minutes . . .";
    EXPECT_NE(h2.ScreenDump().find(text), std::string::npos) << h2.ScreenDump();
    EXPECT_NE(h2.ScreenDump().find("Thank you for using"), std::string::npos);
  }
}

TEST_F(InputTest, OnlyPrintableCallerBytesKeepTheCallerActive) {
  door.idleTimeoutSeconds = 120;
  Start();
  for (int i = 0; i < 5; ++i) h.Advance(40).Caller("\b");
  EXPECT_TRUE(Read(1, 0));
  EXPECT_NE(h.ScreenDump().find("Keyboard timeout after 2.0 minutes"), std::string::npos);
}

TEST_F(InputTest, IdleRemoteCallerHasThePortReopened) {
  door.idleTimeoutSeconds = 120;
  Start();
  const int opensBefore = h.port.opens;
  h.Advance(60).Caller("x");
  ASSERT_FALSE(Read(1, 0));
  const int firstWindow = h.port.opens - opensBefore;
  EXPECT_GE(firstWindow, 5);
  EXPECT_LE(firstWindow, 7);
  EXPECT_EQ(door.localMode, 0);
}

TEST_F(InputTest, ReopensNeverSleepAndAKeyInAWindowIsTakenAtOnce) {
  door.idleTimeoutSeconds = 120;
  Start();
  const int opensBefore = h.port.opens;
  const double before = h.clock.Monotonic();
  // Both windows pass without a key; then one comes inside the second.
  h.Advance(112).Caller("k");
  ASSERT_FALSE(Read(1, 0));
  EXPECT_EQ(door.inputText, "k");
  EXPECT_GE(h.port.opens - opensBefore, 6);  // about once a second in each window
  EXPECT_EQ(h.waiter.slept, 0) << "a reopen waited blind";
  // The key was taken in the turn after the wait it arrived in.
  EXPECT_EQ(h.clock.Monotonic() - before, 112.0);
}

TEST_F(InputTest, IdleLocalCallerKeepsNoPort) {
  door.idleTimeoutSeconds = 120;
  Start(false);
  h.Advance(60).Sysop("x");
  ASSERT_FALSE(Read(1, 0));
  EXPECT_EQ(h.port.opens, 0);
  EXPECT_TRUE(h.port.sent.empty());
}

TEST_F(InputTest, CarrierLossEndsWithoutFarewell) {
  Start();
  h.Hangup();
  EXPECT_TRUE(Read(1, 0));
  EXPECT_EQ(h.screen().RowText(10), std::string(19, ' ') + "Carrier lost ... Loading Test Board");
  EXPECT_EQ(h.ScreenDump().find("Thank you"), std::string::npos);
  EXPECT_NE(h.ReadFile("DOOR.SYS").find("\r\n60\r\n"), std::string::npos);
}

TEST_F(InputTest, HangupSignalEndsThroughTheCarrierLostPathEvenLocally) {
  Start(false);
  h.Signal();
  EXPECT_TRUE(Read(1, 0));
  EXPECT_NE(h.ScreenDump().find("Carrier lost ..."), std::string::npos);
  EXPECT_TRUE(h.Exists("DOOR.SYS"));
}

TEST_F(InputTest, WaitingCostsOneWakeUpPerThingThatCanHappen) {
  door.idleTimeoutSeconds = 120;
  Start(false);
  h.waiter.waits = 0;
  h.Advance(45).Sysop("x");
  ASSERT_FALSE(Read(1, 0));
  // 45 idle seconds cross one 30-second tick: a handful of waits, not a spin.
  EXPECT_LE(h.waiter.waits, 4);
}

// A sysop key that comes in just as the door is about to sleep is served
// at once, not after the next thing the clock would bring.
TEST_F(InputTest, ATrappedKeyArrivingBeforeTheWaitIsServedAtOnce) {
  class LateKeyConsole : public FakeConsole {
   public:
    void PollKeys(std::vector<PcKey>& out) override {
      if (++polls == deliverAt) Press(term::kF8);
      FakeConsole::PollKeys(out);
    }
    int polls = 0;
    int deliverAt = 0;
  };
  Start(false);
  LateKeyConsole late;
  InstallHost({&h.clock, &h.port, &late, &h.shell, &h.waiter});
  // A turn polls the keyboard at its event point, in its key read, and
  // once more before it sleeps: the key comes with that last look.
  late.deliverAt = 3;
  const double before = h.clock.Monotonic();
  EXPECT_TRUE(Read(1, 0));
  EXPECT_LT(h.clock.Monotonic() - before, 1.0);
  EXPECT_NE(h.ScreenDump().find("Thank you for using"), std::string::npos);
  InstallHost({&h.clock, &h.port, &h.console, &h.shell, &h.waiter});
}

// The sysop's keys stop at the 16-bit limits: a press past them would wrap
// the caller's time to nothing (or the level to its opposite).
TEST(Input, ArrowKeysStopAtTheSixteenBitLimits) {
  struct Case {
    const char* name;
    int minutesLeft;
    int timeAdjust;
    int level;
    std::string_view key;
    int wantAdjust;
    int wantLevel;
    int wantLeft;
  };
  const Case cases[] = {
      {"Up with 32765 minutes left", 32765, 0, 10, term::kUp, -2, 10, 32767},
      {"Up with the most already", 32767, 0, 10, term::kUp, 0, 10, 32767},
      {"Down at the top of the adjustment", 60, 32765, 10, term::kDown, 32767, 10, 0},
      {"Right at the highest level", 60, 0, 32767, term::kRight, 0, 32767, 60},
      {"Left at the lowest level", 60, 0, -32768, term::kLeft, 0, -32768, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness fresh;
    fresh.PrepareCaller(true);
    ASSERT_FALSE(fresh.Run(DoorInit));
    door.minutesLeft = static_cast<int16_t>(c.minutesLeft);
    door.timeAdjust = static_cast<int16_t>(c.timeAdjust);
    door.securityLevel = static_cast<int16_t>(c.level);
    fresh.Sysop(c.key).Sysop("\r");
    ASSERT_FALSE(fresh.Run([] { GetInput(0, 0); }));
    EXPECT_EQ(door.timeAdjust, c.wantAdjust);
    EXPECT_EQ(door.securityLevel, c.wantLevel);
    EXPECT_EQ(door.timeLeftNow, c.wantLeft);
  }
}
