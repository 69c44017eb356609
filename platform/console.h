// The local PC console: the 80x25 screen the sysop watches, the keyboard,
// the bell, the ANSI console driver and the command interpreter.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"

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

// Non-blocking: "" when no key waits, one byte for an ordinary key, byte 0
// and the scan code for an extended one.
std::string KeyRead();
// Takes in what the sysop typed; trapped keys go to their traps.
void PollKeyboard();
// A key waits in the keyboard buffer.
bool KeyPending();

// Runs the command interpreter on the local terminal until it exits.
void RunShell();
// Shows the screen on the sysop's terminal now.
void RefreshConsole();
void ResetConsole();
