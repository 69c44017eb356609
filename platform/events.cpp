/*
 * Events are raised as flags and served later: a key, the timer or a lost carrier only becomes
 * due, and EventPoint runs the handlers. Errors take the other path, since RaiseError calls its
 * handler at once and then throws ProgramEnded. The state is shared by the whole process and kept
 * in the variables below, without locking, so calls belong on one thread. ResetEvents puts these
 * variables back to their starting values.
 */
#include "platform/events.h"

#include <array>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace {

struct Event {
  EventHandler handler = nullptr;
  bool on = false;
  bool pending = false;
  bool running = false;
};

struct Trap {
  Event event;
  uint8_t shift = 0;
  uint8_t scan = 0;
  bool defined = false;
};

constexpr int kTraps = 22;
// Indexed by trap number, so slot 0 stays unused.
std::array<Trap, kTraps + 1> traps;  // 1..22
Event timer;
int timerPeriod = 0;
double timerDue = 0;
Event carrier;
// Set once a hang-up signal came; unlike the carrier event it cannot be
// switched off, so the door always ends through its carrier-lost path.
bool hangupForced = false;
bool hangupServed = false;
ErrorHandler errorHandler = nullptr;
bool inErrorHandler = false;
int lastError = 0;

bool Servable(const Event& e) { return e.pending && e.on && !e.running && e.handler; }

// `pending` is cleared before the call, so the same event raised while its handler runs is kept
// and served afterwards. If the handler throws, `running` stays set until ResetEvents.
void Run(Event& e) {
  e.pending = false;
  e.running = true;
  e.handler();
  e.running = false;
}

// Trap 1 is kF1 and trap 10 is kF1 + 9, both only with no shift state. Traps 11 to 14 never match,
// because KeyTrapDefine refuses them and `defined` stays false.
bool TrapMatches(int n, const PcKey& key) {
  if (!key.Extended()) return false;
  if (n <= 10) return key.scan == scan::kF1 + n - 1 && key.shift == 0;
  return traps[n].defined && key.scan == traps[n].scan && key.shift == traps[n].shift;
}

// The timer has no pending flag: it is due whenever the clock has passed timerDue.
bool TimerDue() {
  return timer.on && !timer.running && timer.handler && MonotonicSeconds() >= timerDue;
}

// Asking also latches a hang-up signal into hangupForced, even while the carrier handler is
// running or missing. A forced hang-up needs neither `on` nor `pending`, but it still needs a
// handler.
bool CarrierServable() {
  if (HangupSignalled() && !hangupServed) hangupForced = true;
  if (carrier.running || !carrier.handler) return false;
  return hangupForced || (carrier.pending && carrier.on);
}

}  // namespace

[[noreturn]] void EndProgram() { throw ProgramEnded{}; }

void KeyTrapDefine(int trap, uint8_t shift, uint8_t scanCode) {
  if (trap < 15 || trap > kTraps) return;
  traps[trap].shift = shift;
  traps[trap].scan = scanCode;
  traps[trap].defined = true;
}

void KeyTrapHandler(int trap, EventHandler handler) {
  if (trap >= 1 && trap <= kTraps) traps[trap].event.handler = handler;
}

// Switching a trap off also drops a key press that was waiting, so it does not fire when the trap
// is switched on again.
void KeyTrapEnable(int trap, bool on) {
  if (trap < 1 || trap > kTraps) return;
  traps[trap].event.on = on;
  if (!on) traps[trap].event.pending = false;
}

// The lowest matching trap wins. Further presses before the next EventPoint merge into one, as
// `pending` is a flag and not a count. A trap that is on but has no handler still takes the key.
bool KeyTrapTake(const PcKey& key) {
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.on && TrapMatches(n, key)) {
      traps[n].event.pending = true;
      return true;
    }
  }
  return false;
}

// The due time is left alone: a new period counts from the next TimerEnable(true) or the next
// tick.
void TimerHandler(EventHandler handler, int periodSeconds) {
  timer.handler = handler;
  timerPeriod = periodSeconds;
}

void TimerEnable(bool on) {
  timer.on = on;
  if (on) timerDue = MonotonicSeconds() + timerPeriod;
}

// Negative when the tick is overdue, so a caller that sleeps for this long must allow for that.
double SecondsUntilTimer() {
  if (!timer.on || !timer.handler) return 1e9;
  return timerDue - MonotonicSeconds();
}

void CarrierHandler(EventHandler handler) { carrier.handler = handler; }

void CarrierEnable(bool on) {
  carrier.on = on;
  if (!on) carrier.pending = false;
}

// A loss reported while the event is off is dropped, and enabling it later does not bring it back.
void RaiseCarrierLost() {
  if (carrier.on) carrier.pending = true;
}

// Arming also clears inErrorHandler; without that, a handler installed after an earlier error
// would be bypassed.
void ErrorTrap(ErrorHandler handler) {
  errorHandler = handler;
  inErrorHandler = false;
}

// The local report is also the path when no handler is installed. The flag is set before the
// handler is called, so an error raised inside it takes that path too. If the handler returns,
// EndProgram still throws.
[[noreturn]] void RaiseError(int number, int line) {
  lastError = number;
  if (errorHandler && !inErrorHandler) {
    inErrorHandler = true;
    errorHandler(number, line);
  } else {
    // The error report itself failed: say so once and stop.
    LocalPrint("", true);
    LocalPrint(std::string(RuntimeErrorMessage(number)) + " (error " + std::to_string(number) + ")",
               true);
    RefreshConsole();
    FileAbandonAll();
  }
  EndProgram();
}

int LastError() { return lastError; }

// The keyboard is not polled here, so a key counts only once KeyTrapTake has marked its trap.
bool EventPending() {
  if (CarrierServable() || TimerDue()) return true;
  for (int n = 1; n <= kTraps; ++n) {
    if (Servable(traps[n].event)) return true;
  }
  return false;
}

// Carrier comes first, then the timer, then the keys in trap order. A handler that throws leaves
// the events after it unserved.
void EventPoint() {
  PollKeyboard();
  if (CarrierServable()) {
    // Recorded before the handler runs: a nested EventPoint would otherwise latch the same signal
    // again and serve it a second time.
    hangupServed = hangupForced;
    hangupForced = false;
    Run(carrier);
  }
  if (TimerDue()) {
    // The next tick counts from now, so missed periods are not made up. With a period of 5, a tick
    // due at 100 but served at 112 runs once and is next due at 117.
    timerDue = MonotonicSeconds() + timerPeriod;
    Run(timer);
  }
  for (int n = 1; n <= kTraps; ++n) {
    if (Servable(traps[n].event)) Run(traps[n].event);
  }
}

// Clearing hangupServed means that a signal HangupSignalled still reports will be latched again.
void ResetEvents() {
  traps = {};
  timer = {};
  timerPeriod = 0;
  timerDue = 0;
  carrier = {};
  hangupForced = false;
  hangupServed = false;
  errorHandler = nullptr;
  inErrorHandler = false;
  lastError = 0;
}

const char* RuntimeErrorMessage(int number) {
  switch (number) {
    case 1: return "NEXT without FOR";
    case 2: return "Syntax Error";
    case 3: return "RETURN without GOSUB";
    case 4: return "Out of DATA";
    case 5: return "Illegal Function Call";
    case 6: return "Overflow";
    case 7: return "Out of Memory";
    case 9: return "Subscript out of range";
    case 10: return "Duplicate Definition";
    case 11: return "Division by Zero";
    case 14: return "Out of String Space";
    case 24: return "Device Timeout";
    case 26: return "FOR without NEXT";
    case 29: return "WHILE without WEND";
    case 30: return "WEND without WHILE";
    case 50: return "FIELD overflow";
    case 52: return "Bad File Number";
    case 53: return "File not found";
    case 54: return "Bad File Mode";
    case 55: return "File already OPEN";
    case 57: return "Device I/O Error";
    case 58: return "File Already Exists";
    case 62: return "Input Past End";
    case 63: return "Bad record number";
    case 64: return "Bad file name";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Undefined error";
  }
}
