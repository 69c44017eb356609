/*
 * Stands in for the clock, the serial line, the sysop's keyboard and the blocking wait, so a test
 * runs without real time passing. ScriptWaiter drives the rest: a wait takes the front step of the
 * script and turns it into caller bytes, key bytes, a lost carrier, a signal, a callback or clock
 * time. The door then meets the effect through Read, PollKeys, CarrierLost or Now. The waiter only
 * refers to the clock, port and console, so they must outlive it.
 */
#include "tests/support/test_doubles.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/signals.h"

void FakeClock::Set(int year, int month, int day, int hour, int minute, double second) {
  using namespace std::chrono;
  const sys_days date =
      year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                     std::chrono::day{static_cast<unsigned>(day)}};
  // Monotonic reads the same counter, so Set moves both clocks. Earlier wall steps are dropped,
  // but one armed by StepWallAtReading stays armed.
  micros_ =
      (static_cast<int64_t>(date.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60) *
          1000000 +
      std::llround(second * 1e6);
  wallStep_ = 0;
}

LocalTime FakeClock::Now() {
  using namespace std::chrono;
  // 0 means no step is armed. Armed with 2, the first reading shows the old time and the second
  // the new.
  if (readingsToStep_ > 0 && --readingsToStep_ == 0) wallStep_ += pendingStep_;
  const int64_t wall = micros_ + wallStep_;
  constexpr int64_t kDay = 86400LL * 1000000;
  // Division truncates towards zero, so times before 1970 need one day less: -1 microsecond is day
  // -1, at its last microsecond.
  const int64_t days = wall / kDay - (wall % kDay < 0 ? 1 : 0);
  const year_month_day date{sys_days{std::chrono::days{static_cast<long>(days)}}};
  const int64_t inDay = wall - days * kDay;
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
  // Bytes are held unsigned, so 0xFF reads as 255 and never looks like the -1 of an empty line.
  if (rx.empty()) return -1;
  const int byte = rx.front();
  rx.pop_front();
  return byte;
}

bool FakePort::Write(std::string_view bytes) {
  if (!carrier) return false;
  sent.append(bytes);
  writes.emplace_back(bytes);
  if (answerCursorQuery) Answer(bytes);
  return true;
}

HandleKind FakePort::DescribeHandle(int fd) {
  const auto it = handles.find(fd);
  return it == handles.end() ? HandleKind::kClosed : it->second;
}

// Follows the cursor's column through what the terminal shows and answers
// every position query with it.
void FakePort::Answer(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      // Nothing is carried over between writes, so a query is answered only when one write holds
      // all of it.
      if (end == bytes.size()) return;
      const std::string_view params = bytes.substr(i + 2, end - i - 2);
      // The row is always given as 1. After a move to 1;1 and "ab" the reply is ESC[1;3R.
      if (bytes[end] == 'n' && params == "6") Type("\x1b[1;" + std::to_string(column) + "R");
      if (bytes[end] == 'H' || bytes[end] == 'f') {
        const size_t semi = params.find(';');
        column = semi == std::string_view::npos
                     ? 1
                     : std::atoi(std::string(params.substr(semi + 1)).c_str());
      }
      i = end;
    } else if (b == '\r' || b == '\f') {
      column = 1;
    } else if (b >= 0x20 && !(utf8Terminal && (b & 0xC0) == 0x80)) {
      ++column;
    }
  }
}

void FakeConsole::PollKeys(std::vector<PcKey>& out) {
  while (!chunks.empty()) {
    decoder_.Feed(chunks.front(), out);
    decoder_.Flush(out);  // a chunk is what the terminal sent at one moment
    chunks.pop_front();
  }
}

void ScriptWaiter::WaitForInput(double seconds) {
  // Runs before the script is looked at, so a step queued here can be taken by this same wait.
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
      // A step longer than the wait stays in front with the rest: 31 seconds against waits of 10
      // take four waits.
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
  // Removed only after its call has run, so a call that queues more steps must add them at the
  // back.
  script.pop_front();
}

void ScriptWaiter::Sleep(double seconds) {
  if (beforeWait) beforeWait();
  slept += seconds;
  clock_.Advance(seconds);
}
