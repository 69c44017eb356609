#include "tests/support/test_doubles.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/signals.h"

void FakeClock::Set(int year, int month, int day, int hour, int minute, double second) {
  using namespace std::chrono;
  const sys_days date =
      year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  micros_ = (static_cast<int64_t>(date.time_since_epoch().count()) * 86400 + hour * 3600 +
             minute * 60) * 1000000 +
            std::llround(second * 1e6);
}

LocalTime FakeClock::Now() {
  using namespace std::chrono;
  constexpr int64_t kDay = 86400LL * 1000000;
  const int64_t days = micros_ / kDay - (micros_ % kDay < 0 ? 1 : 0);
  const year_month_day date{sys_days{std::chrono::days{static_cast<long>(days)}}};
  const int64_t inDay = micros_ - days * kDay;
  const int whole = static_cast<int>(inDay / 1000000);
  LocalTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = whole / 3600;
  t.minute = whole / 60 % 60;
  t.second = whole % 60;
  t.fraction = static_cast<double>(inDay % 1000000) / 1e6;
  return t;
}

bool FakePort::Open(int port, int, int, long, int) {
  ++opens;
  if (failOpen) return false;
  openedPort = port;
  isOpen = true;
  return true;
}

void FakePort::Close() {
  ++closes;
  isOpen = false;
}

int FakePort::Read() {
  if (rx.empty()) return -1;
  const int byte = rx.front();
  rx.pop_front();
  return byte;
}

bool FakePort::Write(std::string_view bytes) {
  if (!carrier) return false;
  sent.append(bytes);
  writes.emplace_back(bytes);
  if (answerCursorQuery && bytes.find("\x1b[6n") != std::string_view::npos) Type("\x1b[1;1R");
  return true;
}

void FakeConsole::PollKeys(std::vector<PcKey>& out) {
  while (!chunks.empty()) {
    decoder_.Feed(chunks.front(), out);
    decoder_.Flush(out);  // a chunk is what the terminal sent at one moment
    chunks.pop_front();
  }
}

void ScriptWaiter::WaitForInput(double seconds) {
  if (beforeWait) beforeWait();
  ++waits;
  seconds = std::clamp(seconds, 0.0, 3600.0);
  if (script.empty()) {
    clock_.Advance(seconds);
    return;
  }
  ScriptStep& step = script.front();
  switch (step.kind) {
    case ScriptStep::kAdvance: {
      // Counted in the clock's microseconds, so the pieces add up to the step.
      const int64_t left = static_cast<int64_t>(std::llround(step.seconds * 1e6));
      const int64_t amount = std::min(left, static_cast<int64_t>(std::llround(seconds * 1e6)));
      clock_.Advance(static_cast<double>(amount) / 1e6);
      step.seconds = static_cast<double>(left - amount) / 1e6;
      if (left - amount <= 0) script.pop_front();
      return;
    }
    case ScriptStep::kCaller: port_.Type(step.bytes); break;
    case ScriptStep::kSysop: console_.Press(step.bytes); break;
    case ScriptStep::kHangup: port_.carrier = false; break;
    case ScriptStep::kSignal: SimulateHangupSignal(); break;
    case ScriptStep::kCall:
      if (step.call) step.call();
      break;
  }
  script.pop_front();
}

void ScriptWaiter::Sleep(double seconds) {
  if (beforeWait) beforeWait();
  slept += seconds;
  clock_.Advance(seconds);
}
