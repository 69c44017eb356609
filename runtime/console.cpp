#include "runtime/console.h"

#include "runtime/host.h"
#include "term/ansi.h"

namespace {
Screen screen;
AnsiPainter painter;
bool shown = true;
// Blank, no cursor; it rings the local screen's bells all the same.
Screen hidden;
}  // namespace

Screen& LocalScreen() { return screen; }

void LocalShown(bool on) { shown = on; }

const Screen& LocalView() {
  if (shown) return screen;
  hidden.ShowCursor(false);
  while (hidden.Bells() < screen.Bells()) hidden.Bell();
  return hidden;
}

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

void RunShell() {
  RefreshConsole();
  if (Shell* shell = CurrentHost().shell) shell->Run();
}

void RefreshConsole() {
  if (Console* console = CurrentHost().console) console->Refresh(LocalView());
}

void DescribeCall(int node, const std::string& caller, int timeLeft) {
  if (Console* console = CurrentHost().console) console->Describe(node, caller, timeLeft);
}

void ResetConsole() {
  screen = Screen{};
  painter.Reset();
  shown = true;
  hidden = Screen{};
}
