#include "runtime/keyboard.h"

#include <array>
#include <deque>
#include <vector>

#include "runtime/host.h"

namespace {

struct Trap {
  Event event;
  uint8_t shift = 0;
  uint8_t scan = 0;
  bool defined = false;
};

constexpr int kTraps = kLastUserTrap;
std::array<Trap, kTraps + 1> traps;  // 1..22

// Like a PC's keyboard buffer: a burst beyond it is dropped, not queued forever.
constexpr size_t kKeyBuffer = 64;
std::deque<PcKey> keyBuffer;

bool TrapMatches(int n, const PcKey& key) {
  if (!key.Extended()) return false;
  if (n <= FunctionKeyTrap(10)) return key.scan == scan::kF1 + n - 1 && key.shift == 0;
  return traps[n].defined && key.scan == traps[n].scan && key.shift == traps[n].shift;
}

}  // namespace

void KeyTrapDefine(int trap, uint8_t shift, uint8_t scanCode) {
  if (trap < kFirstUserTrap || trap > kTraps) return;
  traps[trap].shift = shift;
  traps[trap].scan = scanCode;
  traps[trap].defined = true;
}

void KeyTrapHandler(int trap, EventHandler handler) {
  if (trap >= 1 && trap <= kTraps) traps[trap].event.handler = handler;
}

void KeyTrapEnable(int trap, bool on) {
  if (trap < 1 || trap > kTraps) return;
  traps[trap].event.on = on;
  if (!on) traps[trap].event.pending = false;
}

bool KeyTrapTake(const PcKey& key) {
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.on && TrapMatches(n, key)) {
      traps[n].event.pending = true;
      return true;
    }
  }
  return false;
}

bool KeyTrapPending() {
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.Servable()) return true;
  }
  return false;
}

void ServeKeyTraps() {
  for (int n = 1; n <= kTraps; ++n) {
    if (traps[n].event.Servable()) traps[n].event.Run();
  }
}

void PollKeyboard() {
  Console* console = CurrentHost().console;
  if (!console) return;
  std::vector<PcKey> keys;
  console->PollKeys(keys);
  for (const PcKey& key : keys) {
    if (KeyTrapTake(key)) continue;
    if (keyBuffer.size() < kKeyBuffer) keyBuffer.push_back(key);
  }
}

bool KeyPending() {
  PollKeyboard();
  return !keyBuffer.empty();
}

std::string KeyRead() {
  PollKeyboard();
  if (keyBuffer.empty()) return {};
  const PcKey key = keyBuffer.front();
  keyBuffer.pop_front();
  return key.Code();
}

void ResetKeyboard() {
  traps = {};
  keyBuffer.clear();
}
