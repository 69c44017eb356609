// Turns one screen into another on a terminal: the bytes that redraw only
// the cells that changed, with SGR colours, CP437 shown as UTF-8.
#pragma once

#include <string>

#include "term/screen.h"

// `previous` is what the terminal shows now (nullptr: unknown, draw every
// cell). The result never contains a byte taken from a cell as a control
// code: every cell is drawn as its glyph. Autowrap is assumed off, so the
// bottom-right cell is drawn without scrolling. `bellsShown` is how many of
// next.Bells() have already been rung; the output rings the rest.
std::string RenderScreen(const Screen* previous, const Screen& next, int bellsShown);
