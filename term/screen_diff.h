// The bytes that turn the screen a terminal shows into another screen:
// only the cells that differ, the shortest cursor moves, colour codes only
// where the colour changes. For callers whose terminal keeps its own cells,
// so a slow line carries what changed and nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "term/screen.h"

// What the terminal is known to be doing: where its cursor is and which
// attribute its next glyph gets. Unknown parts are set before they are used.
struct TermPen {
  bool placeKnown = false;
  bool attrKnown = false;
  int row = 1;
  int col = 1;
  uint8_t attr = 0x07;
};

// `shown` is the terminal's screen (nullptr: unknown, so it is cleared and
// drawn whole); the result leaves it showing `target`'s cells with the
// cursor at target's row and column, and `pen` describing the terminal
// afterwards. Cells are sent as their bytes (the terminal's own character
// set; a form feed's glyph as a blank), colours as SGR codes, moves as CUP,
// CUU/CUD/CUF, CR LF and BS.
std::string RenderScreenDiff(const Screen* shown, const Screen& target, TermPen& pen);
