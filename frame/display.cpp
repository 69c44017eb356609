/*
 * Draws each piece of text twice, as escape sequences for the caller and as colour calls for the
 * local screen, from one set of arguments. Display settles position, case and colours first,
 * splits the text at a marker pair, then sends both versions and advances the tracked cursor.
 * Bytes for the caller pass through CallerWrite, which picks the port call by door.ansiOn.
 */
#include "frame/display.h"

#include <string_view>

#include "runtime/console.h"
#include "runtime/port.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

namespace {

struct Marker {
  char ch;
  int fg;
};
constexpr Marker kMarkers[] = {
    {'@', pc::kLightCyan},  {'^', pc::kLightRed}, {'|', pc::kLightMagenta}, {'~', pc::kLightBlue},
    {'`', pc::kLightGreen}, {'{', pc::kYellow},   {'}', pc::kWhite}};

// The caller's colour sequence for fg on bg, after esc; fg and bg become
// the colours actually shown (grey and unknown numbers show bright white).
std::string ColourCode(int& fg, int& bg) {
  if (fg < 0 || fg > pc::kWhite || fg == pc::kGrey) fg = pc::kWhite;
  if (bg < 0 || bg > pc::kGrey) bg = pc::kBlack;
  // The digits at offsets 1, 4 and 7 are overwritten in place, so the template must keep its exact
  // layout.
  std::string code = "[0;30;40m";
  if (fg > pc::kGrey) code[1] = '1';
  code[4] = static_cast<char>('0' + pc::AnsiOf(fg));
  code[7] = static_cast<char>('0' + pc::AnsiOf(bg));
  return code;
}

// With graphics off, both colours are forced to white on black, whatever was asked for.
std::string Prefix(int& fg, int& bg) {
  if (door.graphicsOn == 0) {
    fg = 15;
    bg = 0;
    return door.esc + "[1;37;40m";
  }
  return door.esc + ColourCode(fg, bg);
}

}  // namespace

void Display(std::string text, int fg, int bg, int blink, int beep, int row, int col, int newline,
             int centre, int textCase) {
  if (row != 0) door.curRow = static_cast<int16_t>(row);
  if (col != 0) door.curCol = static_cast<int16_t>(col);
  if (textCase == 1) text = UCase(text);
  if (textCase == -1) text = LCase(text);
  // Centring overrides col: 10 characters start at column (80 - 10) / 2 = 35.
  if (centre == 1) door.curCol = static_cast<int16_t>((80 - static_cast<int>(text.size())) / 2);

  // Prefix rewrites fg and bg, so it must run before they are copied or used for the local screen.
  const std::string prefix = Prefix(fg, bg);
  const Marker* marker = nullptr;
  size_t p = 0;
  size_t q = 0;
  // Table order decides, not position in the text: in "|a| @b@" the @ pair wins and the bars are
  // shown as they stand.
  for (const Marker& m : kMarkers) {
    p = text.find(m.ch);
    if (p == std::string::npos) continue;
    q = text.find(m.ch, p + 1);
    if (q != std::string::npos) {
      marker = &m;
      break;
    }
  }

  std::string coloured;
  int textFg = fg;
  int markFg = 0;
  std::string pre;
  std::string mid;
  std::string post;
  if (marker) {
    pre = text.substr(0, p);
    // For "a^bc^d", p is 1 and q is 4, which gives "a", "bc" and "d" without the markers.
    mid = text.substr(p + 1, q - p - 1);
    post = text.substr(q + 1);
    markFg = marker->fg;
    int markBg = bg;
    std::string markPrefix = Prefix(markFg, markBg);
    if (blink != 0) {
      markFg += 16;
      // Offset 2 is the digit after ESC and the bracket; 5 is the ANSI code for blink.
      markPrefix[2] = '5';
    }
    // The reset stops a blink from running on, and the repeated prefix restores the base colours
    // for the rest.
    coloured = prefix + pre + markPrefix + mid + door.esc + "[0m" + prefix + post;
  } else {
    coloured = prefix + text;
    if (blink != 0) {
      textFg += 16;
      coloured[2] = '5';
    }
  }

  // A caller without ANSI gets the bare text, with no position or colour.
  std::string caller = door.ansiOn == -1 ? door.esc + "[" + std::to_string(door.curRow) + ";" +
                                               std::to_string(door.curCol) + "f" + coloured
                                         : text;
  if (beep != 0) caller.push_back('\a');

  if (door.localMode == 0) CallerWrite(newline != 0 ? caller + door.crlf : caller + '\0');
  if (door.screenOn == -1) {
    LocalLocate(door.curRow, door.curCol);
    if (marker) {
      LocalColor(fg, bg);
      LocalPrint(pre, false);
      LocalColor(markFg, bg);
      LocalPrint(mid, false);
      LocalColor(fg, bg);
      LocalPrint(post, newline != 0);
    } else {
      LocalColor(textFg, bg);
      LocalPrint(text, newline != 0);
    }
  }
  if (newline != 0) {
    door.curRow = static_cast<int16_t>(door.curRow + 1);
    door.curCol = 1;
  } else {
    door.curCol = static_cast<int16_t>(door.curCol + static_cast<int>(text.size()));
  }

  LocalColor(pc::kGrey, pc::kBlack);
  // The reset ends a blink; a plain-text caller gets no escape codes at all.
  if (door.localMode == 0 && blink != 0 && door.ansiOn == -1) CallerWrite(door.esc + "[0m");
  LocalColor(pc::kWhite, pc::kBlack);
}

void PlaceCursor(int row, int col) {
  door.curRow = static_cast<int16_t>(row);
  door.curCol = static_cast<int16_t>(col);
  if (door.localMode == 0 && door.ansiOn == -1) {
    CallerWrite(door.esc + "[" + std::to_string(row) + ";" + std::to_string(col) + "H");
  }
  LocalLocate(row, col);
}

void CallerWrite(std::string_view bytes) {
  if (door.ansiOn == -1) {
    PortDraw(bytes);
  } else {
    PortWrite(bytes);
  }
}
