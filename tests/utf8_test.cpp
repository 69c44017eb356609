/*
 * Checks the two converters between CP437 and UTF-8: bytes the door sends are encoded for the
 * caller's terminal, and what a caller types is decoded back. Both keep state between calls, the
 * encoder inside an escape sequence and the decoder inside a character, so several tests cut the
 * same input in two at each position and expect the same output. The encoder is also tested by
 * effect: its output is fed to a simulated terminal, which is compared with the glyph table or
 * with the local screen.
 */
#include "term/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "term/ansi.h"
#include "term/cp437.h"
#include "term/screen.h"
#include "tests/support/caller_terminal.h"

namespace {

// Each call uses a fresh encoder, so no half-finished escape sequence carries over from an earlier
// string.
std::string Encode(const std::string& cp437) {
  Utf8Encoder encoder;
  std::string out;
  encoder.Append(cp437, out);
  return out;
}

std::string Decode(const std::string& utf8) {
  Utf8Decoder d;
  std::string out;
  d.Feed(utf8, out);
  return out;
}

// Both ends are included. The counter is an int because a char could not count past 255 to end the
// loop.
std::string AllBytes(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(CallerUtf8, AsciiAndTheDoorsOwnControlsGoOutUnchanged) {
  const std::string ascii = AllBytes(32, 126);
  EXPECT_EQ(Encode(ascii), ascii);
  // The length is given because the string starts with NUL; without it the constructor would stop
  // there and leave the string empty.
  const std::string controls("\0\a\b\t\n\f\r", 7);
  EXPECT_EQ(Encode(controls), controls);
  EXPECT_EQ(Encode("\x1b[1;37;40m\r\n"), "\x1b[1;37;40m\r\n");
}

// ANSI art draws with the PC's glyphs for the control bytes; a UTF-8
// terminal given the bytes themselves shows nothing, or obeys them (SO
// switches xterm's character set, CAN cancels a sequence).
TEST(CallerUtf8, EveryOtherControlByteGoesOutAsItsGlyph) {
  for (int b = 1; b < 128; ++b) {
    if ((b >= 32 && b < 127) || b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 ||
        b == 27) {
      continue;
    }
    SCOPED_TRACE(b);
    const std::string utf8 = Encode(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(utf8, Cp437ToUtf8(static_cast<uint8_t>(b)));
    CallerTerminal caller(CallerSet::kUtf8);
    // The column checked below proves the width as well: one glyph from column 1 must leave the
    // cursor in column 2.
    caller.Feed("\x1b[1;37;40m" + utf8);
    EXPECT_EQ(caller.At(1, 1).ch, Cp437Glyph(static_cast<uint8_t>(b)));
    EXPECT_EQ(caller.Col(), 2);
  }
}

// What ANSI art draws with TAB and the glyphs around it lands on the
// caller's terminal where the local screen's painter puts it.
TEST(CallerUtf8, ArtWithTabsAndGlyphsLandsWhereTheLocalScreenHasIt) {
  // With tab stops every eight columns, the second row's "end" starts in column 9, and the seven
  // tabs after it put the "!" in column 65.
  const std::string art = "\x1b[1;37;40m\x03\tab\x10\t\x11\x1e\r\n\x7f\x01\tend\t\t\t\t\t\t\t!";
  Screen local;
  AnsiPainter painter;
  painter.Write(local, art);
  CallerTerminal caller(CallerSet::kUtf8);
  caller.AssumeDarkTheme();  // the cells a tab passes over keep the terminal's own colours
  caller.Feed(Encode(art));
  EXPECT_EQ(Differences(caller, local, 1, 2), "");
}

struct SequenceCase {
  const char* name;
  std::string cp437;
  std::string utf8;
};

// The same byte may go out two ways, depending on whether a sequence is open. In "\x1b[1\x18\x18"
// the first CAN ends the sequence and passes unchanged, while the second stands outside one and
// becomes the up arrow.
TEST(CallerUtf8, EscapeSequencesPassWholeEvenSplitAcrossWrites) {
  const SequenceCase cases[] = {
      {"CSI with parameters", "\x1b[1;31;40m\x03", "\x1b[1;31;40m\u2665"},
      {"a designation's intermediate", "\x1b(B\x10", "\x1b(B\u25BA"},
      {"ESC # 8", "\x1b#8\x11", "\x1b#8\u25C4"},
      {"a private mode", "\x1b[?25l\x1e", "\x1b[?25l\u25B2"},
      {"a door's control ends a sequence", "\x1b[1\b;31m\x1f", "\x1b[1\b;31m\u25BC"},
      {"any other control ends it as its glyph", "\x1b[31\x01Hi", "\x1b[31\u263AHi"},
      {"CAN ends a sequence", "\x1b[1\x18\x18", "\x1b[1\x18\u2191"},
      {"a high byte ends a sequence", "\x1b[1\xdb\x19", "\x1b[1\u2588\u2193"},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.cp437), c.utf8);
    // The cuts at 0 and at the full size make one of the two writes empty, which must not disturb
    // the encoder's state.
    for (size_t cut = 0; cut <= c.cp437.size(); ++cut) {
      Utf8Encoder encoder;
      std::string out;
      encoder.Append(c.cp437.substr(0, cut), out);
      encoder.Append(c.cp437.substr(cut), out);
      EXPECT_EQ(out, c.utf8) << "cut at " << cut;
    }
  }
}

TEST(CallerUtf8, EveryHighByteGoesOutAsItsGlyphAndComesBack) {
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Encode(byte);
    EXPECT_EQ(utf8, Cp437ToUtf8(static_cast<uint8_t>(b)));
    EXPECT_EQ(Decode(utf8), byte);
  }
}

TEST(CallerUtf8, TextDecodesTheSameHoweverItIsSplit) {
  // The high bytes become characters of several bytes, so many cuts fall inside one. The ASCII at
  // both ends shows that plain keys around them survive.
  const std::string cp437 = "A" + AllBytes(128, 255) + "z\r";
  const std::string utf8 = Encode(cp437);
  for (size_t cut = 0; cut <= utf8.size(); ++cut) {
    SCOPED_TRACE(cut);
    Utf8Decoder d;
    std::string out;
    d.Feed(utf8.substr(0, cut), out);
    d.Feed(utf8.substr(cut), out);
    EXPECT_EQ(out, cp437);
    EXPECT_FALSE(d.Pending());
  }
}

// The "1" behind most bad input shows that decoding picks up again at the next good character. A
// byte that cuts a character short is not lost with it: in E2 94 C3 A9 the C3 starts a new
// character, é, which is CP437 byte 82.
TEST(CallerUtf8, BrokenOrForeignCharactersAreDropped) {
  struct Case {
    const char* name;
    // Some literals below are split because a hex escape takes every hex digit after it: "\xBFb"
    // would be read as one escape.
    std::string in;
    std::string out;
  } cases[] = {
      {"stray continuation",
       "a\x80\xBF"
       "b",
       "ab"},
      {"overlong slash",
       "\xC0\xAF"
       "1",
       "1"},
      {"overlong three-byte",
       "\xE0\x80\xAF"
       "1",
       "1"},
      {"surrogate",
       "\xED\xA0\x80"
       "1",
       "1"},
      {"past U+10FFFF",
       "\xF4\x90\x80\x80"
       "1",
       "1"},
      {"invalid lead bytes",
       "\xF8\xFE\xFF"
       "1",
       "1"},
      {"lead cut short by ASCII",
       "\xC3"
       "A",
       "A"},
      {"lead cut short by a new character", "\xE2\x94\xC3\xA9", "\x82"},
      {"no CP437 glyph (emoji)",
       "\xF0\x9F\x98\x80"
       "1",
       "1"},
      {"no CP437 glyph (euro)",
       "\xE2\x82\xAC"
       "1",
       "1"},
      // These glyphs are CP437 control bytes and DEL: never taken as keys.
      {"smiley is not byte 1",
       "\xE2\x98\xBA"
       "1",
       "1"},
      {"house is not DEL",
       "\xE2\x8C\x82"
       "1",
       "1"},
      {"box corner", "\xE2\x94\x8C", "\xDA"},
      {"non-breaking space", "\xC2\xA0", "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.in), c.out);
  }
}

TEST(CallerUtf8, AnUnfinishedCharacterWaitsForItsLastByte) {
  Utf8Decoder d;
  std::string out;
  d.Feed("\xE2\x95", out);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(out, "");
  d.Feed("\x90", out);
  EXPECT_EQ(out, "\xCD");  // U+2550, the double horizontal line
  d.Feed("\xE2", out);
  d.Reset();
  d.Feed(
      "\x90"
      "x",
      out);
  // Feed appends, so the \xCD from before is still there. The \x90 has no lead byte after the
  // Reset and adds nothing.
  EXPECT_EQ(out,
            "\xCD"
            "x");
}

}  // namespace
