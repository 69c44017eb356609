// The local PC console: the 80x25 screen the sysop watches, the bell, the
// ANSI console driver and the command interpreter (the keyboard is in
// keyboard.h).
#pragma once

#include <string>
#include <string_view>

#include "term/screen.h"

// The local screen. The door keeps it up to date whether the sysop's
// display is on or off; while it is off the sysop's terminals show a blank
// screen in its place (LocalView).
Screen& LocalScreen();
// The display on or off (the sysop's F9): what the sysop's terminals show.
void LocalShown(bool shown);
// What the sysop's terminals show: the local screen, or a blank one with
// no cursor while the display is off.
const Screen& LocalView();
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
// The call as a list of the running doors shows it.
void DescribeCall(int node, const std::string& caller, int timeLeft);
