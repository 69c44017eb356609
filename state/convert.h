// Text and number conversions shared by every unit, in the forms the drop
// files, the score list and the screens use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Blanks (spaces) removed at the start, the end, or both.
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);
std::string Trim(std::string_view text);
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
// The first / last n characters (all of them when shorter).
std::string Left(std::string_view text, size_t n);
std::string Right(std::string_view text, size_t n);

// The numeric value at the start of a text: blanks skipped, an optional
// sign, digits with an optional point and exponent; 0 when no number is there.
double Val(std::string_view text);
// The number a field reads as, before any bound: infinite where it is too
// large for a double.
double FieldValue(std::string_view text);
// Whole numbers, halves to the even neighbour (as the processor rounds)
// or away from zero. Done here rather than by the maths library, which
// would otherwise be mapped into every node's memory for these two.
double RoundHalfEven(double value);
double RoundHalfAway(double value);
// Rounded to the nearest integer, halves to the even neighbour; a value
// outside the 16-bit range is run-time error 6 (Overflow).
int16_t ToInt16(double value);
// A drop file's number field: Val, rounded, 16 bits; a number too large
// even for a double (1E400) is the overflow too.
int16_t NumberField(std::string_view text);
// A drop file's real field: Val, but the overflow for a number too large
// for a double.
double RealField(std::string_view text);

// The free numeric form: a blank or "-", the shortest decimal form with at
// most 16 significant digits (.5, no trailing zeros), no trailing blank.
std::string NumText(double value);
// The same without the leading blank of a value that is not negative.
std::string NumPlain(double value);
// The form numbers take in the error log: sign blank, digits, one blank.
std::string NumberItem(long value);

// HH:MM of the clock now.
std::string ClockHHMM();
// Minutes since midnight of an HH:MM text: the first two characters times
// 60, rounded, plus the last two characters, rounded again.
int16_t MinutesOfHHMM(std::string_view text);
