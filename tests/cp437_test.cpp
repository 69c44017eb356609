/*
 * Converts the PC's 256 characters to Unicode and back and checks the UTF-8 sent for each. Loops
 * over all bytes hold the general rules, and a table of known glyphs catches a mapping that is
 * consistent but wrong. DecodeOne works apart from the code under test, so an encoding error can't
 * cancel itself out.
 */
#include "term/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A strict decoder of exactly one UTF-8 character, 0xFFFFFFFF when the
// bytes are not one well-formed character.
char32_t DecodeOne(const std::string& s) {
  constexpr char32_t kBad = 0xFFFFFFFF;
  if (s.empty()) return kBad;
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    len = 1, cp = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else {
    return kBad;
  }
  // The length has to match exactly, so a cut character and one with bytes after it are both
  // refused.
  if (s.size() != len) return kBad;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return kBad;
    // Each further byte adds six bits: E2 98 BA gives 2, then 0x98, then 0x263A, the smiling face.
    cp = (cp << 6) | (b & 0x3F);
  }
  // The smallest code point that needs each length, indexed by it. C1 81 decodes to 0x41, below
  // 0x80, so this overlong form is refused.
  const char32_t minimum[] = {0, 0, 0x80, 0x800};
  return cp < minimum[len] ? kBad : cp;
}

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<uint8_t>(b);
    const uint8_t expected = b == 0 ? 32 : byte;  // 0 and 32 both show as blank
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), expected);
  }
}

TEST(Cp437, EveryByteIsShownAsAPrintableUtf8Glyph) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<uint8_t>(b);
    const char32_t cp = Cp437ToUnicode(byte);
    EXPECT_EQ(DecodeOne(Cp437ToUtf8(byte)), cp);
    // Nothing drawn from a cell may be a C0 or C1 control or DEL.
    EXPECT_GE(cp, U'\x20');
    EXPECT_FALSE(cp >= 0x7F && cp <= 0x9F);
  }
}

TEST(Cp437, KnownGlyphs) {
  struct Case {
    int byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0, " "},   {1, "☺"},   {3, "♥"},   {13, "♪"},  {24, "↑"},  {25, "↓"},       {26, "→"},
      {27, "←"},  {31, "▼"},  {65, "A"},  {126, "~"}, {127, "⌂"}, {128, "Ç"},      {130, "é"},
      {158, "₧"}, {176, "░"}, {179, "│"}, {196, "─"}, {201, "╔"}, {205, "═"},      {217, "┘"},
      {219, "█"}, {223, "▀"}, {224, "α"}, {227, "π"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(c.byte)), c.utf8);
  }
}

TEST(Cp437, CodePointsWithoutAGlyphAnswerZero) {
  for (char32_t cp : {U'\0', U'\x07', U'\x1B', U'\x7F', U'\x85', U'\u00E3', U'\u20AC', U'\uFFFD',
                      U'\U0001F600'}) {
    SCOPED_TRACE(static_cast<uint32_t>(cp));
    // Zero can stand for no glyph because byte 0 shows as a space, and a space answers 32.
    EXPECT_EQ(UnicodeToCp437(cp), 0);
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

}  // namespace
