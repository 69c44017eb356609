// Test doubles of the platform services: a clock that tests move by hand,
// a caller's line and a sysop keyboard fed by a script, and a waiter that
// runs the script whenever the door would block for input.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

class FakeClock : public Clock {
 public:
  FakeClock() { Set(2026, 12, 22, 14, 0, 0); }
  void Set(int year, int month, int day, int hour, int minute, double second);
  // Time moves in whole microseconds, so many small steps add up exactly.
  void Advance(double seconds) { micros_ += std::llround(seconds * 1e6); }
  // The wall clock is set forward (or back) by `seconds`; the monotonic
  // clock goes on as it was, as on a real machine.
  void StepWall(double seconds) { wallStep_ += std::llround(seconds * 1e6); }
  // The same step, taken just before the door's `reading`-th look at the
  // wall clock from now: between two readings the door makes together.
  void StepWallAtReading(int reading, double seconds) {
    readingsToStep_ = reading;
    pendingStep_ = std::llround(seconds * 1e6);
  }
  LocalTime Now() override;
  double Monotonic() override { return static_cast<double>(micros_) / 1e6; }

 private:
  int64_t micros_ = 0;  // since 1970-01-01 00:00, local time
  int64_t wallStep_ = 0;
  int readingsToStep_ = 0;
  int64_t pendingStep_ = 0;
};

class FakePort : public SerialPort {
 public:
  bool Open(int port, int dataBits, int parity, long rate, int flow) override;
  void Close() override;
  void Flush() override { rx.clear(); }
  int Waiting() override { return static_cast<int>(rx.size()); }
  int Read() override;
  bool CarrierLost() override { return !carrier; }
  bool Write(std::string_view bytes) override;
  HandleKind DescribeHandle(int fd) override;
  void UseHandle(int, int fd) override { usedHandle = fd; }
  void GiveUpWritesWhen(bool (*check)()) override { timeUp = check; }
  bool IsSocket() override { return socket; }

  // The caller types these bytes.
  void Type(std::string_view bytes) { rx.insert(rx.end(), bytes.begin(), bytes.end()); }

  std::string sent;                 // everything the door sent, in order
  std::vector<std::string> writes;  // each write on its own
  std::deque<unsigned char> rx;
  bool carrier = true;
  bool failOpen = false;
  bool (*timeUp)() = nullptr;      // what a write waiting on the line asks
  bool answerCursorQuery = false;  // reply to ESC[6n as an ANSI terminal would
  // The answering terminal counts a UTF-8 character as one column, not
  // each of its bytes; `column` is where its cursor is.
  bool utf8Terminal = false;
  int column = 1;
  std::map<int, HandleKind> handles;  // descriptors the door inherits; others are closed
  int usedHandle = -1;
  bool socket = false;
  int opens = 0;
  int closes = 0;
  int openedPort = 0;
  bool isOpen = false;

 private:
  void Answer(std::string_view bytes);
};

class FakeConsole : public Console {
 public:
  void PollKeys(std::vector<PcKey>& out) override;
  void Refresh(const Screen&) override { ++refreshes; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void Detach() override { ++detaches; }
  void Redraw() override { ++redraws; }
  bool TakeLost() override { return std::exchange(lost, false); }

  // The sysop presses keys: the raw bytes a terminal would send.
  void Press(std::string_view terminalBytes) { chunks.emplace_back(terminalBytes); }

  std::deque<std::string> chunks;
  int refreshes = 0;
  int suspends = 0;
  int resumes = 0;
  int detaches = 0;
  int redraws = 0;
  bool lost = false;  // the sysop's terminal went away

 private:
  KeyDecoder decoder_;
};

class FakeShell : public Shell {
 public:
  void Run() override {
    ++runs;
    if (during) during();
  }
  int runs = 0;
  std::function<void()> during;
};

// What happens next while the door waits for input.
struct ScriptStep {
  enum Kind { kCaller, kSysop, kAdvance, kHangup, kSignal, kCall } kind;
  std::string bytes;
  double seconds = 0;
  std::function<void()> call;
};

class ScriptWaiter : public Waiter {
 public:
  ScriptWaiter(FakeClock& clock, FakePort& port, FakeConsole& console)
      : clock_(clock), port_(port), console_(console) {}
  // Each wait takes the next step of the script; with none left the clock
  // runs on to the end of the wait, so an idle door still reaches its ends.
  void WaitForInput(double seconds) override;
  void Sleep(double seconds) override;

  std::deque<ScriptStep> script;
  int waits = 0;
  double slept = 0;
  // Called as every wait begins, before the script moves on.
  std::function<void()> beforeWait;

 private:
  FakeClock& clock_;
  FakePort& port_;
  FakeConsole& console_;
};
