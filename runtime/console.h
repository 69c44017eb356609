// The local PC console: the 80x25 screen the sysop watches, the bell, the
// ANSI console driver and the command interpreter (the keyboard is in
// keyboard.h).
#pragma once

#include <string>
#include <string_view>

#include "term/screen.h"

Screen& LocalScreen();
void LocalColor(int fg, int bg);
void LocalLocate(int row, int col);
void LocalCursor(bool visible);
// Prints at the cursor; `newline` ends the line after the text.
void LocalPrint(std::string_view text, bool newline);
void LocalCls();
void LocalWindow(int top, int bottom);
void LocalBell();
// Hands bytes to the ANSI console driver, which paints them on the screen.
void ConsoleWrite(std::string_view bytes);

// Runs the command interpreter on the local terminal until it exits.
void RunShell();
// Shows the screen on the sysop's terminal now.
void RefreshConsole();
// The next refresh draws every cell of every sysop's terminal again.
void RedrawConsole();
// The call as a list of the running doors shows it.
void DescribeCall(int node, const std::string& caller, int timeLeft);
