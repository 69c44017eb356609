// The door's output to both screens at once: the caller's terminal (unless
// the call is local) and the sysop's local screen (while it is on), with one
// tracked cursor (curRow, curCol) kept for both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Positioned, coloured text. row or col 0 keeps the tracked position;
// blink, beep and newline are on when non-zero; centre only when exactly 1;
// textCase 1 upper-cases, -1 lower-cases. One pair of marker characters
// ("@", "^", "|", "~", "`", "{", "}", the first that occurs twice) shows the
// text between them in the marker's colour.
void Display(std::string text, int fg, int bg, int blink, int beep, int row, int col, int newline,
             int centre, int textCase);
// Bytes for the caller: drawing on an ANSI caller's screen, plain text
// otherwise (the port's output mode decides what is sent).
void CallerWrite(std::string_view bytes);
// The tracked cursor to (row, col) on both screens, after drawing that left
// it elsewhere: the local cursor, and an ANSI caller's.
void PlaceCursor(int row, int col);
// count line breaks on both screens.
void Output(int count);
// Clears both screens and redraws the status rows.
void ClrScrn();
