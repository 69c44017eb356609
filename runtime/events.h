// Run-time events: the key traps (keyboard.h), the periodic timer and the
// carrier-lost event. Handlers run only inside EventPoint, on the one
// thread, to completion; an event waits while its own handler runs, the
// others stay live (so a tick can end the call inside a chat).
#pragma once

#include "runtime/event.h"

void TimerHandler(EventHandler handler, int periodSeconds);
void TimerEnable(bool on);
// Seconds until the timer is next due; a large number when it is off.
double SecondsUntilTimer();

void CarrierHandler(EventHandler handler);
void CarrierEnable(bool on);
// The driver's signal: the carrier is gone.
void RaiseCarrierLost();

// True while an event waits to be served (the input wait must not block).
bool EventPending();
// Takes in the keyboard, then serves waiting events.
void EventPoint();
