// The PC's text colours by number, as Display, the status rows and the
// local screen take them (foreground 0-15, background 0-7), and the one map
// from them to the colour numbers of ANSI sequences.
#pragma once

namespace pc {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
// Added to a foreground: blinking, on the local screen.
inline constexpr int kBlink = 16;

// ANSI numbers the eight base colours red 1, blue 4; the PC blue 1, red 4.
// The colour number of an ANSI sequence (30 + it, 40 + it) for a PC colour;
// a bright colour maps as its dark base.
constexpr int AnsiOf(int colour) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[colour & 7];
}
// The PC colour (0-7) of an ANSI colour number: the swap is its own inverse.
constexpr int PcOf(int ansi) { return AnsiOf(ansi); }

}  // namespace pc
