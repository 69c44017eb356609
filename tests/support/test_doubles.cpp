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
  now_ = static_cast<double>(date.time_since_epoch().count()) * 86400.0 + hour * 3600.0 +
         minute * 60.0 + second;
}

LocalTime FakeClock::Now() {
  using namespace std::chrono;
  const double days = std::floor(now_ / 86400.0);
  const year_month_day date{sys_days{std::chrono::days{static_cast<long>(days)}}};
  const double inDay = now_ - days * 86400.0;
  const int whole = static_cast<int>(std::floor(inDay));
  LocalTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = whole / 3600;
  t.minute = whole / 60 % 60;
  t.second = whole % 60;
  t.fraction = inDay - whole;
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
  ++waits;
  seconds = std::clamp(seconds, 0.0, 3600.0);
  if (script.empty()) {
    clock_.Advance(seconds);
    return;
  }
  ScriptStep& step = script.front();
  switch (step.kind) {
    case ScriptStep::kAdvance: {
      const double amount = std::min(step.seconds, seconds);
      clock_.Advance(amount);
      step.seconds -= amount;
      if (step.seconds <= 0) script.pop_front();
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
  slept += seconds;
  clock_.Advance(seconds);
}
