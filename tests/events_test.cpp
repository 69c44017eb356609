/*
 * Checks how trapped keys, the timer and a carrier loss turn into handler calls, with a fake clock
 * and console supplying the input. The handlers append to one shared trace, which a test clears
 * first and compares after EventPoint, the call that runs what is due. A key that no enabled trap
 * takes comes out of KeyRead instead.
 */
#include "runtime/events.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/host.h"
#include "runtime/keyboard.h"
#include "tests/support/door_harness.h"

namespace {
std::string trace;
}  // namespace

TEST(Events, ATrappedKeyRunsAtTheNextEventPointAndNeverReachesTheKeyboard) {
  DoorHarness h;
  trace.clear();
  KeyTrapHandler(10, [] { trace += "chat;"; });
  KeyTrapEnable(10, true);
  h.console.Press(term::kF10);
  h.console.Press("a");
  EXPECT_EQ(KeyRead(), "a");
  EXPECT_EQ(trace, "");
  EventPoint();
  EXPECT_EQ(trace, "chat;");
  EXPECT_EQ(KeyRead(), "");
}

TEST(Events, ADisabledTrapLetsTheKeyThrough) {
  DoorHarness h;
  trace.clear();
  KeyTrapHandler(10, [] { trace += "chat;"; });
  KeyTrapEnable(10, false);
  h.console.Press(term::kF10);
  EventPoint();
  EXPECT_EQ(trace, "");
  // The explicit length 2 keeps the leading NUL from ending the string.
  EXPECT_EQ(KeyRead(), std::string("\0D", 2));
}

TEST(Events, AltLettersMatchTheirShiftStateTraps) {
  DoorHarness h;
  trace.clear();
  KeyTrapDefine(15, 8, 45);
  KeyTrapHandler(15, [] { trace += "X;"; });
  KeyTrapEnable(15, true);
  h.console.Press("\x1bx");  // ESC-prefixed
  EventPoint();
  // 0xf8 is x (0x78) plus 0x80.
  h.console.Press("\xf8");  // high bit set
  EventPoint();
  EXPECT_EQ(trace, "X;X;");
}

TEST(Events, AHandlersOwnEventWaitsWhileTheOthersStayLive) {
  DoorHarness h;
  trace.clear();
  // The chat handler sees its own key again and a timer tick inside it.
  KeyTrapHandler(10, [] {
    // The second run skips this block; pressing F10 again there would leave yet another run
    // pending.
    const bool first = trace.empty();
    trace += "chat{";
    if (first) {
      static_cast<FakeClock*>(CurrentHost().clock)->Advance(31);
      static_cast<FakeConsole*>(CurrentHost().console)->Press(term::kF10);
      EventPoint();
    }
    trace += "}";
  });
  KeyTrapEnable(10, true);
  TimerHandler([] { trace += "tick;"; }, 30);
  TimerEnable(true);
  h.console.Press(term::kF10);
  EventPoint();
  EXPECT_EQ(trace, "chat{tick;}");
  EventPoint();  // the press held during the first run comes now
  EXPECT_EQ(trace, "chat{tick;}chat{}");
}

TEST(Events, TimerIsDueEveryPeriod) {
  DoorHarness h;
  trace.clear();
  TimerHandler([] { trace += "t"; }, 30);
  TimerEnable(true);
  EXPECT_NEAR(SecondsUntilTimer(), 30, 1e-9);
  h.clock.Advance(29);
  EventPoint();
  h.clock.Advance(1);
  EventPoint();
  EventPoint();
  h.clock.Advance(95);  // three periods missed: one tick, then on schedule
  EventPoint();
  EXPECT_EQ(trace, "tt");
  // The late tick came at 125 seconds and the period restarts there: a full 30 remain, not the 25
  // left until 150.
  EXPECT_NEAR(SecondsUntilTimer(), 30, 1e-9);
}

TEST(Events, CarrierEventOnlyWhenArmed) {
  DoorHarness h;
  trace.clear();
  CarrierHandler([] { trace += "lost;"; });
  // Raised before CarrierEnable, this loss runs nothing; together with the one raised after arming
  // it gives a single handler run.
  RaiseCarrierLost();
  EventPoint();
  EXPECT_EQ(trace, "");
  CarrierEnable(true);
  RaiseCarrierLost();
  EXPECT_TRUE(EventPending());
  EventPoint();
  EXPECT_EQ(trace, "lost;");
}
