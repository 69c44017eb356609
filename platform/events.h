// Run-time events: the key traps, the periodic timer, the carrier-lost
// event and the error trap. Handlers run only inside EventPoint, on the one
// thread, to completion; an event waits while its own handler runs, the
// others stay live (so a tick can end the call inside a chat).
#pragma once

#include <cstdint>

#include "platform/keys.h"

using EventHandler = void (*)();
using ErrorHandler = void (*)(int number, int line);

// Thrown by EndProgram; only main and the test harness catch it.
struct ProgramEnded {};
[[noreturn]] void EndProgram();

// Traps 1-10 are F1-F10; traps 15-22 are user keys defined by a shift state
// and a scan code. A trapped key never reaches KeyRead.
void KeyTrapDefine(int trap, uint8_t shift, uint8_t scan);
void KeyTrapHandler(int trap, EventHandler handler);
void KeyTrapEnable(int trap, bool on);
// Takes a key for its trap if an enabled trap matches; true when taken.
bool KeyTrapTake(const PcKey& key);

void TimerHandler(EventHandler handler, int periodSeconds);
void TimerEnable(bool on);
// Seconds until the timer is next due; a large number when it is off.
double SecondsUntilTimer();

void CarrierHandler(EventHandler handler);
void CarrierEnable(bool on);
// The driver's signal: the carrier is gone.
void RaiseCarrierLost();

// A run-time error goes to the installed trap at once. An error raised
// while the trap's own handler runs cannot be trapped again: it is shown
// locally and ends the program, so a failing error report never loops.
void ErrorTrap(ErrorHandler handler);
[[noreturn]] void RaiseError(int number, int line = 0);
// The number of the last run-time error, 0 when there was none.
int LastError();
// The run-time's message for an error number ("Undefined error" when unknown).
const char* RuntimeErrorMessage(int number);

// True while an event waits to be served (the input wait must not block).
bool EventPending();
// Serves waiting events.
void EventPoint();

void ResetEvents();
