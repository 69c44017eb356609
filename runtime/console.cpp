/*
 * Passes drawing calls to a screen held in the current runtime. Drawing changes only that screen;
 * the sysop's terminal gets it when RefreshConsole hands the host's console whichever view
 * LocalView picks. A host without a console or shell is allowed, and the calls that need one then
 * skip it.
 */
#include "runtime/console.h"

#include "runtime/host.h"
#include "runtime/runtime_state.h"
#include "term/ansi.h"

Screen& LocalScreen() { return CurrentRuntime().console.screen; }

void LocalColor(int fg, int bg) { LocalScreen().SetColors(fg, bg); }

void LocalShown(bool on) { CurrentRuntime().console.shown = on; }

const Screen& LocalView() {
  LocalConsoleState& console = CurrentRuntime().console;
  if (console.shown) return console.screen;
  // The blank screen's bell count is brought up to the real one's: with 5 rung there and 3 here,
  // two more are rung.
  console.hidden.ShowCursor(false);
  while (console.hidden.Bells() < console.screen.Bells()) console.hidden.Bell();
  return console.hidden;
}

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
  if (Console* console = CurrentHost().console) console->Refresh(LocalView());
}

void DescribeCall(int node, const std::string& caller, int timeLeft) {
  if (Console* console = CurrentHost().console) console->Describe(node, caller, timeLeft);
}
