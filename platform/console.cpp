/*
 * Keeps one screen, one painter and one key buffer for the whole process. The Local functions
 * change the screen directly and ConsoleWrite does so through the painter; RefreshConsole then
 * hands the result to the host's console. Keys come from that console, pass the traps and wait in
 * the buffer until KeyRead takes the oldest.
 */
#include "platform/console.h"

#include <deque>
#include <vector>

#include "platform/ansi.h"
#include "platform/events.h"
#include "platform/host.h"

namespace {
Screen screen;
AnsiPainter painter;
// Like a PC's keyboard buffer: a burst beyond it is dropped, not queued forever.
constexpr size_t kKeyBuffer = 64;
std::deque<PcKey> keyBuffer;
}  // namespace

Screen& LocalScreen() { return screen; }

void LocalColor(int fg, int bg) { screen.SetColors(fg, bg); }

void LocalLocate(int row, int col) { screen.Locate(row, col); }

void LocalCursor(bool visible) { screen.ShowCursor(visible); }

void LocalPrint(std::string_view text, bool newline) {
  screen.Print(text);
  if (newline) screen.NewLine();
}

void LocalCls() { screen.ClearWindow(); }

void LocalWindow(int top, int bottom) { screen.SetWindow(top, bottom); }

void LocalBell() { screen.Bell(); }

void ConsoleWrite(std::string_view bytes) { painter.Write(screen, bytes); }

void PollKeyboard() {
  Console* console = CurrentHost().console;
  if (!console) return;
  std::vector<PcKey> keys;
  console->PollKeys(keys);
  for (const PcKey& key : keys) {
    // Traps come before the size test, so a trapped key still works when 64 keys are waiting.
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

void RunShell() {
  // Brings the terminal up to date before the shell takes over; a host without a shell gets only
  // this.
  RefreshConsole();
  if (Shell* shell = CurrentHost().shell) shell->Run();
}

void RefreshConsole() {
  if (Console* console = CurrentHost().console) console->Refresh(screen);
}

void ResetConsole() {
  screen = Screen{};
  painter.Reset();
  keyBuffer.clear();
}
