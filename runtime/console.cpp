#include "runtime/console.h"

#include "runtime/host.h"
#include "runtime/runtime_state.h"
#include "term/ansi.h"

Screen& LocalScreen() { return CurrentRuntime().console.screen; }

void LocalColor(int fg, int bg) { LocalScreen().SetColors(fg, bg); }

void LocalLocate(int row, int col) { LocalScreen().Locate(row, col); }

void LocalCursor(bool visible) { LocalScreen().ShowCursor(visible); }

void LocalPrint(std::string_view text, bool newline) {
  LocalScreen().Print(text);
  if (newline) LocalScreen().NewLine();
}

void LocalCls() { LocalScreen().ClearWindow(); }

void LocalWindow(int top, int bottom) { LocalScreen().SetWindow(top, bottom); }

void LocalBell() { LocalScreen().Bell(); }

void ConsoleWrite(std::string_view bytes) {
  LocalConsoleState& console = CurrentRuntime().console;
  console.painter.Write(console.screen, bytes);
}

void RunShell() {
  // Brings the terminal up to date before the shell takes it over.
  RefreshConsole();
  if (Shell* shell = CurrentHost().shell) shell->Run();
}

void RefreshConsole() {
  if (Console* console = CurrentHost().console) console->Refresh(LocalScreen());
}

void RedrawConsole() {
  if (Console* console = CurrentHost().console) console->Redraw();
}

void DescribeCall(int node, const std::string& caller, int timeLeft) {
  if (Console* console = CurrentHost().console) console->Describe(node, caller, timeLeft);
}
