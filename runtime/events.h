// Run-time events: the key traps (keyboard.h), the periodic timer, the
// carrier-lost event and the console-lost event. Handlers run only inside EventPoint, on the one
// thread, to completion; an event waits while its own handler runs, the
// others stay live (so a tick can end the call inside a chat).
#pragma once

#include <initializer_list>

#include "runtime/event.h"

void TimerHandler(EventHandler handler, int periodSeconds);
void TimerEnable(bool on);
// Seconds until the timer is next due; a large number when it is off.
double SecondsUntilTimer();

void CarrierHandler(EventHandler handler);
void CarrierEnable(bool on);
// The driver's signal: the carrier is gone.
void RaiseCarrierLost();

// The sysop's terminal that held the console went away (platform's
// Console::TakeLost, asked as the keyboard is read); ignored while off.
void ConsoleLostHandler(EventHandler handler);
void ConsoleLostEnable(bool on);
void RaiseConsoleLost();

// True while an event waits to be served (the input wait must not block).
bool EventPending();
// Takes in the keyboard, then serves waiting events.
void EventPoint();
// Counts the event points that ran a handler: a routine that finds it
// unchanged knows no handler drew on the screens meanwhile.
unsigned long EventsServed();

// The steps of one routine, run through one Steps: the boundary between a
// step and the next is an event point, so events run between steps and
// never inside one, nor before the first or after the last. A loop or a
// branch stays the routine's own; each step it runs goes through here.
class Steps {
 public:
  template <typename Step>
  void operator()(Step&& step) {
    if (begun_) EventPoint();
    begun_ = true;
    step();
  }

 private:
  bool begun_ = false;
};

// The steps of a routine that runs them in a fixed order.
void RunSteps(std::initializer_list<void (*)()> steps);
