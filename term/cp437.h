// Code page 437 as Unicode, for drawing the local screen on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>

// The Unicode code point of a CP437 byte (byte 0 shows as a blank).
char32_t Cp437ToUnicode(uint8_t byte);
// The same glyph as UTF-8 bytes.
std::string Cp437ToUtf8(uint8_t byte);
// The same, added to `out` (no string made for each glyph).
void AppendGlyphUtf8(uint8_t byte, std::string& out);
// The CP437 byte for a Unicode code point, or 0 when CP437 has no such glyph.
uint8_t UnicodeToCp437(char32_t cp);
