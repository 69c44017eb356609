#include "runtime/events.h"

#include "platform/signals.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"

namespace {

Event timer;
int timerPeriod = 0;
double timerDue = 0;
Event carrier;
// Set once a hang-up signal came; unlike the carrier event it cannot be
// switched off, so the door always ends through its carrier-lost path.
bool hangupForced = false;
bool hangupServed = false;

bool TimerDue() {
  return timer.on && !timer.running && timer.handler && MonotonicSeconds() >= timerDue;
}

bool CarrierServable() {
  if (HangupSignalled() && !hangupServed) hangupForced = true;
  if (carrier.running || !carrier.handler) return false;
  return hangupForced || (carrier.pending && carrier.on);
}

}  // namespace

void TimerHandler(EventHandler handler, int periodSeconds) {
  timer.handler = handler;
  timerPeriod = periodSeconds;
}

void TimerEnable(bool on) {
  timer.on = on;
  if (on) timerDue = MonotonicSeconds() + timerPeriod;
}

double SecondsUntilTimer() {
  if (!timer.on || !timer.handler) return 1e9;
  return timerDue - MonotonicSeconds();
}

void CarrierHandler(EventHandler handler) { carrier.handler = handler; }

void CarrierEnable(bool on) {
  carrier.on = on;
  if (!on) carrier.pending = false;
}

void RaiseCarrierLost() {
  if (carrier.on) carrier.pending = true;
}

bool EventPending() { return CarrierServable() || TimerDue() || KeyTrapPending(); }

void EventPoint() {
  PollKeyboard();
  if (CarrierServable()) {
    hangupServed = hangupForced;
    hangupForced = false;
    carrier.Run();
  }
  if (TimerDue()) {
    timerDue = MonotonicSeconds() + timerPeriod;
    timer.Run();
  }
  ServeKeyTraps();
}

void ResetEvents() {
  timer = {};
  timerPeriod = 0;
  timerDue = 0;
  carrier = {};
  hangupForced = false;
  hangupServed = false;
}
