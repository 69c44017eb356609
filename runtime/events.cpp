#include "runtime/events.h"

#include "platform/signals.h"
#include "runtime/clock.h"
#include "runtime/keyboard.h"
#include "runtime/runtime_state.h"

namespace {

EventState& Events() { return CurrentRuntime().events; }

bool TimerDue() {
  const EventState& e = Events();
  return e.timer.on && !e.timer.running && e.timer.handler && MonotonicSeconds() >= e.timerDue;
}

bool CarrierServable() {
  EventState& e = Events();
  // A hang-up signal is served even while the carrier event is off, but it still needs a handler.
  if (HangupSignalled() && !e.hangupServed) e.hangupForced = true;
  if (e.carrier.running || !e.carrier.handler) return false;
  return e.hangupForced || (e.carrier.pending && e.carrier.on);
}

}  // namespace

void TimerHandler(EventHandler handler, int periodSeconds) {
  Events().timer.handler = handler;
  Events().timerPeriod = periodSeconds;
}

void TimerEnable(bool on) {
  EventState& e = Events();
  e.timer.on = on;
  if (on) e.timerDue = MonotonicSeconds() + e.timerPeriod;
}

double SecondsUntilTimer() {
  const EventState& e = Events();
  if (!e.timer.on || !e.timer.handler) return 1e9;
  return e.timerDue - MonotonicSeconds();
}

void CarrierHandler(EventHandler handler) { Events().carrier.handler = handler; }

void CarrierEnable(bool on) { Events().carrier.Enable(on); }

void RaiseCarrierLost() { Events().carrier.Raise(); }

void ConsoleLostHandler(EventHandler handler) { Events().consoleLost.handler = handler; }

void ConsoleLostEnable(bool on) { Events().consoleLost.Enable(on); }

void RaiseConsoleLost() { Events().consoleLost.Raise(); }

bool EventPending() {
  return CarrierServable() || TimerDue() || Events().consoleLost.Servable() || KeyTrapPending();
}

void RunSteps(std::initializer_list<void (*)()> steps) {
  Steps run;
  for (void (*step)() : steps) run(step);
}

void EventPoint() {
  PollKeyboard();
  EventState& e = Events();
  if (!EventPending()) return;
  ++e.served;
  if (CarrierServable()) {
    e.hangupServed = e.hangupForced;
    e.hangupForced = false;
    e.carrier.Run();
  }
  if (TimerDue()) {
    e.timerDue = MonotonicSeconds() + e.timerPeriod;
    e.timer.Run();
  }
  if (e.consoleLost.Servable()) e.consoleLost.Run();
  ServeKeyTraps();
}

unsigned long EventsServed() { return Events().served; }
