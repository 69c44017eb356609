// The local keyboard as the door reads it: the keyboard buffer and the key
// traps that take the sysop's keys before the buffer sees them.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/event.h"
#include "term/keys.h"

// Traps 1-10 are F1-F10; traps 15-22 are user keys defined by a shift state
// and a scan code. A trapped key never reaches KeyRead.
constexpr int FunctionKeyTrap(int n) { return n; }  // Fn, n 1-10
constexpr int kFirstUserTrap = 15;
constexpr int kLastUserTrap = 22;
void KeyTrapDefine(int trap, uint8_t shift, uint8_t scan);
void KeyTrapHandler(int trap, EventHandler handler);
void KeyTrapEnable(int trap, bool on);
// Takes a key for its trap if an enabled trap matches; true when taken.
bool KeyTrapTake(const PcKey& key);
// A trapped key waits for its handler.
bool KeyTrapPending();
// Runs the handlers of the trapped keys that wait, in trap order.
void ServeKeyTraps();

// Non-blocking: "" when no key waits, one byte for an ordinary key, byte 0
// and the scan code for an extended one.
std::string KeyRead();
// Takes in what the sysop typed; trapped keys go to their traps.
void PollKeyboard();
// A key waits in the keyboard buffer.
bool KeyPending();
// Puts a key in the keyboard buffer after those that wait, as if typed.
void KeyType(const PcKey& key);
