#include "frame/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/input.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "state/time_left.h"
#include "tests/support/door_harness.h"

namespace {

std::vector<std::string> WarningsIn(const std::string& sent) {
  std::vector<std::string> found;
  size_t at = 0;
  while ((at = sent.find("WARNING: Time expires in [", at)) != std::string::npos) {
    found.push_back(sent.substr(at + 26, 1));
    ++at;
  }
  return found;
}

}  // namespace

TEST(ComputeTimeLeft, MidnightCases) {
  struct Case {
    const char* name;
    int start, callTime, hour, minute;
    int now, elapsed, thisCall;
  };
  const Case cases[] = {
      {"door ran past midnight", 1430, 1400, 0, 10, 1450, 20, 50},
      {"caller logged on before midnight", 10, 1430, 0, 20, 20, 10, 30},
      {"same day", 600, 590, 10, 30, 630, 30, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.clock.Set(2026, 12, 23, c.hour, c.minute, 0);
    door.startMinutes = static_cast<int16_t>(c.start);
    door.callTimeMinutes = static_cast<int16_t>(c.callTime);
    door.minutesLeft = 60;
    ComputeTimeLeft();
    EXPECT_EQ(door.nowMinutes, c.now);
    EXPECT_EQ(door.elapsedMinutes, c.elapsed);
    EXPECT_EQ(door.minutesThisCall, c.thisCall);
    EXPECT_EQ(door.timeLeftNow, 60 - c.elapsed);
  }
}

TEST(ComputeTimeLeft, NeverBelowZero) {
  DoorHarness h;
  h.clock.Set(2026, 12, 22, 10, 0, 0);
  door.startMinutes = 600;
  door.minutesLeft = 8;
  door.timeAdjust = 10;
  ComputeTimeLeft();
  EXPECT_EQ(door.timeLeftNow, 0);
  EXPECT_EQ(door.warnState, -2);
}

// A remote caller with `minutes` left, idle in a long answer, ticked to the end.
class CountdownTest : public ::testing::Test {
 protected:
  void Start(int minutes, int startHour = 14, int startMinute = 0) {
    h.clock.Set(2026, 12, 22, startHour, startMinute, 0);
    std::vector<std::string> lines = DoorHarness::DoorSysLines();
    lines[18] = std::to_string(minutes);
    h.PrepareDoorSys(lines);
    door.idleTimeoutSeconds = 30000;  // out of the way of the time limit
  }
  DoorHarness h;
};

TEST_F(CountdownTest, TenMinutesGiveEveryWarningThenTheEnd) {
  Start(10);
  // Keep typing something now and then so the idle windows stay away.
  for (int i = 0; i < 30; ++i) h.Advance(40).Caller("x");
  EXPECT_TRUE(h.Run([] {
    DoorInit();
    for (;;) GetInput(0, 0);
  }));
  EXPECT_EQ(WarningsIn(h.port.sent), (std::vector<std::string>{"5", "5", "4", "3", "2", "1"}));
  EXPECT_NE(h.port.sent.find("WARNING: Time expires in [1] minute ....."), std::string::npos);
  EXPECT_NE(h.port.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_NE(h.port.sent.find("Thank you for using"), std::string::npos);
  EXPECT_NE(h.ReadFile("DOOR.SYS").find("\r\nGR\r\n"), std::string::npos);
}

// A write that waits on a line the caller does not read asks the line's
// driver's question: it turns true where the tick would end the call, and
// a step of the wall clock does not make it so.
TEST_F(CountdownTest, AWaitingWriteIsToldWhenTheCallersTimeIsUp) {
  Start(3);
  ASSERT_FALSE(h.Run(DoorInit));
  ASSERT_NE(h.port.timeUp, nullptr);
  const struct {
    double advance;  // seconds from the start
    double step;     // the wall clock stepped by, from the start
    bool up;
  } cases[] = {{0, 0, false},      {60, 0, false},  {60, 3600, false},
               {90, -3600, false}, {119, 0, false}, {120, 0, true}};
  double at = 0;
  double stepped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.advance) + " s, stepped " + std::to_string(c.step));
    h.clock.Advance(c.advance - at);
    h.clock.StepWall(c.step - stepped);
    at = c.advance;
    stepped = c.step;
    EXPECT_EQ(h.port.timeUp(), c.up);
  }
}

TEST_F(CountdownTest, ACallThatStartsWithThreeMinutesWarnsForTwoFirst) {
  Start(3);
  for (int i = 0; i < 10; ++i) h.Advance(40).Caller("x");
  EXPECT_TRUE(h.Run([] {
    DoorInit();
    for (;;) GetInput(0, 0);
  }));
  EXPECT_EQ(WarningsIn(h.port.sent), (std::vector<std::string>{"2", "1"}));
}

TEST_F(CountdownTest, AcrossMidnight) {
  Start(10, 23, 58);
  for (int i = 0; i < 30; ++i) h.Advance(40).Caller("x");
  EXPECT_TRUE(h.Run([] {
    DoorInit();
    for (;;) GetInput(0, 0);
  }));
  EXPECT_EQ(WarningsIn(h.port.sent), (std::vector<std::string>{"5", "5", "4", "3", "2", "1"}));
  EXPECT_EQ(door.nowMinutes, 1440 + 7);
  EXPECT_EQ(door.elapsedMinutes, 9);
}

TEST_F(CountdownTest, MoreTimeRestartsTheCountdown) {
  Start(4);
  h.Advance(31).Caller("x");  // one tick at t = 4: "[3]"
  h.Sysop(term::kUp);         // t = 9
  for (int i = 0; i < 12; ++i) h.Advance(40).Caller("x");
  EXPECT_TRUE(h.Run([] {
    DoorInit();
    for (;;) GetInput(0, 0);
  }));
  EXPECT_EQ(WarningsIn(h.port.sent), (std::vector<std::string>{"3", "5", "5", "4", "3", "2", "1"}));
}

TEST_F(CountdownTest, TickPutsTheCursorBack) {
  Start(6);
  EXPECT_FALSE(h.Run([] {
    DoorInit();
    door.curRow = 12;
    door.curCol = 33;
    TimerTick();
  }));
  EXPECT_NE(h.port.sent.find("[5] minutes"), std::string::npos);
  EXPECT_EQ(door.curRow, 12);
  EXPECT_EQ(door.curCol, 33);
  EXPECT_EQ(h.screen().Row(), 12);
  EXPECT_EQ(h.screen().Col(), 33);
}

// A step can land between any two looks at the clock that belong together
// (the check for a step and the reading it guards, say): wherever it lands,
// an answer's time limit and the idle time-out count only the seconds that
// passed.
TEST(ClockSteps, AStepBetweenAnyTwoReadingsOfTheClockTakesNothing) {
  for (const double step : {3600.0, -3600.0}) {
    for (int reading = 1; reading <= 40; ++reading) {
      SCOPED_TRACE((step > 0 ? "forward, at reading " : "back, at reading ") +
                   std::to_string(reading));
      DoorHarness h;
      h.clock.Set(2026, 12, 22, 14, 0, 10);
      h.PrepareCaller(true);
      ASSERT_FALSE(h.Run(DoorInit));
      door.idleTimeoutSeconds = 600;
      h.Advance(45).Caller("x");
      ASSERT_FALSE(h.Run([&] {
        h.clock.StepWallAtReading(reading, step);
        GetInput(1, 120);
      })) << h.ScreenDump();
      EXPECT_EQ(door.inputText, "x");
      EXPECT_EQ(h.port.sent.find("Keyboard timeout"), std::string::npos);
      EXPECT_EQ(h.port.sent.find("your time has expired"), std::string::npos);
    }
  }
}

// The wall clock is stepped during a call (a daylight-saving change, a
// clock set by hand or by the network): the caller keeps the minutes that
// really are left, and no idle time-out comes of it.
TEST(ClockSteps, NeitherTakeNorGiveTheCallersMinutes) {
  struct Case {
    const char* name;
    double step;
    double before = 300;  // seconds of play before the step
  };
  const Case cases[] = {
      {"an hour forward", 3600},
      {"an hour back", -3600},
      {"two hours forward", 7200},
      {"a minute back", -60},
      {"a minute back, back before the start's minute", -60, 20},
      {"61 seconds back", -61},
      {"90 seconds forward", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.clock.Set(2026, 12, 22, 14, 0, 10);
    h.PrepareCaller(true);
    ASSERT_FALSE(h.Run(DoorInit));
    door.idleTimeoutSeconds = 600;
    const int before = door.timeLeftNow;
    // Some minutes of play, the step, past the next tick, then a key.
    h.Advance(c.before).Then([&] { h.clock.StepWall(c.step); }).Advance(45).Caller("x");
    ASSERT_FALSE(h.Run([] { GetInput(1, 0); })) << h.ScreenDump();
    EXPECT_EQ(door.inputText, "x");
    ComputeTimeLeft();
    // The minutes that went by, give or take the one the clock turned.
    const int passed = static_cast<int>((c.before + 45) / 60);
    EXPECT_GE(door.timeLeftNow, before - passed - 1);
    EXPECT_LE(door.timeLeftNow, before - passed);
    EXPECT_EQ(h.port.sent.find("your time has expired"), std::string::npos);
    EXPECT_EQ(h.port.sent.find("Keyboard timeout"), std::string::npos);
  }
}
