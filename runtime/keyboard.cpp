#include "runtime/keyboard.h"

#include <array>
#include <deque>
#include <vector>

#include "runtime/events.h"
#include "runtime/host.h"
#include "runtime/runtime_state.h"

namespace {

constexpr int kTraps = kLastUserTrap;

// Like a PC's keyboard buffer: a burst beyond it is dropped, not queued forever.
constexpr size_t kKeyBuffer = 64;

// Indexed by trap number, which starts at 1, hence the extra slot.
std::array<KeyTrap, kTraps + 1>& Traps() { return CurrentRuntime().keyboard.traps; }

bool TrapMatches(int n, const PcKey& key) {
  if (!key.Extended()) return false;
  // Trap 3 takes F3 as kF1 + 2, and only with no shift state; a shifted F3 needs a user trap.
  if (n <= FunctionKeyTrap(10)) return key.scan == scan::kF1 + n - 1 && key.shift == 0;
  const KeyTrap& trap = Traps()[n];
  return trap.defined && key.scan == trap.scan && key.shift == trap.shift;
}

}  // namespace

void KeyTrapDefine(int trap, uint8_t shift, uint8_t scanCode) {
  if (trap < kFirstUserTrap || trap > kTraps) return;
  KeyTrap& t = Traps()[trap];
  t.shift = shift;
  t.scan = scanCode;
  t.defined = true;
}

void KeyTrapHandler(int trap, EventHandler handler) {
  if (trap >= 1 && trap <= kTraps) Traps()[trap].event.handler = handler;
}

void KeyTrapEnable(int trap, bool on) {
  if (trap < 1 || trap > kTraps) return;
  Traps()[trap].event.Enable(on);
}

// The key's trap is on and still owes a handler run for its last press.
bool TrapStillPending(const PcKey& key) {
  auto& traps = Traps();
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.on && TrapMatches(n, key)) return traps[n].event.pending;
  }
  return false;
}

bool KeyTrapTake(const PcKey& key) {
  auto& traps = Traps();
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.on && TrapMatches(n, key)) {
      // A flag, not a count: the same key taken twice before it is served runs the handler once.
      traps[n].event.pending = true;
      return true;
    }
  }
  return false;
}

bool KeyTrapPending() {
  auto& traps = Traps();
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.Servable()) return true;
  }
  return false;
}

void ServeKeyTraps() {
  auto& traps = Traps();
  for (int n = 1; n <= kTraps; ++n) {
    // Asked afresh for each trap, so a handler that turns off a later trap stops it within this
    // same pass.
    if (traps[n].event.Servable()) traps[n].event.Run();
  }
}

void PollKeyboard() {
  Console* console = CurrentHost().console;
  if (!console) return;
  std::vector<PcKey> keys;
  console->PollKeys(keys);
  KeyboardState& keyboard = CurrentRuntime().keyboard;
  for (const PcKey& key : keys) {
    if (keyboard.held.size() < kKeyBuffer) keyboard.held.push_back(key);
  }
  // In the order typed: F9 twice in one burst is the display off and on
  // again, not one press lost to the first.
  while (!keyboard.held.empty() && !TrapStillPending(keyboard.held.front())) {
    const PcKey key = keyboard.held.front();
    keyboard.held.pop_front();
    if (KeyTrapTake(key)) continue;
    if (keyboard.buffer.size() < kKeyBuffer) keyboard.buffer.push_back(key);
  }
  // After the keys it sent before it went.
  if (console->TakeLost()) RaiseConsoleLost();
}

void KeyType(const PcKey& key) {
  std::deque<PcKey>& buffer = CurrentRuntime().keyboard.buffer;
  // Never lost to a full buffer: it stands for the last key.
  if (buffer.size() >= kKeyBuffer) buffer.pop_back();
  buffer.push_back(key);
}

bool KeyPending() {
  PollKeyboard();
  return !CurrentRuntime().keyboard.buffer.empty();
}

std::string KeyRead() {
  PollKeyboard();
  std::deque<PcKey>& buffer = CurrentRuntime().keyboard.buffer;
  if (buffer.empty()) return {};
  const PcKey key = buffer.front();
  buffer.pop_front();
  return key.Code();
}
