/*
 * Drives the codec in both directions: the door's CP437 bytes go out through charset conversion
 * and telnet escaping, and the caller's bytes come back as CP437 input plus a telnet reply. A new
 * codec passes bytes through until StartTelnet or utf8 changes that, and it keeps unfinished
 * sequences between Receive calls.
 */
#include "term/line_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

TEST(LineCodec, ACp437SerialCallerGetsTheDoorsBytesUnchanged) {
  LineCodec codec;
  std::string wire;
  codec.Send(AllBytes(), wire);
  EXPECT_EQ(wire, AllBytes());
  std::string in, reply;
  codec.Receive(AllBytes(), in, reply);
  EXPECT_EQ(in, AllBytes());
  EXPECT_EQ(reply, "");
}

TEST(LineCodec, OutputIsEncodedThenEscapedForTheWire) {
  LineCodec codec;
  codec.StartTelnet();
  std::string wire;
  codec.Send("\xFF\xDB", wire);
  EXPECT_EQ(wire, "\xFF\xFF\xDB");  // CP437 on telnet: 255 doubled
  codec.utf8 = true;
  wire.clear();
  codec.Send("\x1b[0m\xFF\xDB", wire);
  EXPECT_EQ(wire, "\x1b[0m\xC2\xA0\xE2\x96\x88");  // UTF-8 never holds a 255
}

TEST(LineCodec, TelnetThenUtf8ThenReportsHoweverTheReadsAreSplit) {
  // A UTF-8 telnet client answers a negotiation, types a box glyph split
  // by a command, a late cursor report arrives, then Enter as CR NUL.
  const std::string wire =
      "\xFF\xFB\x18"
      "1\xE2\x94\xFF\xF1\x8C\x1b[8;1R2\r\0"s;
  // Every split of the 18 bytes is tried, the empty first and last halves included; E2 94 8C is
  // U+250C, which CP437 holds as DA.
  for (size_t cut = 0; cut <= wire.size(); ++cut) {
    SCOPED_TRACE(cut);
    LineCodec codec;
    codec.StartTelnet();
    codec.utf8 = true;
    std::string in, reply;
    codec.Receive(wire.substr(0, cut), in, reply);
    codec.Receive(wire.substr(cut), in, reply);
    EXPECT_EQ(in,
              "1\xDA"
              "2\r");
    EXPECT_EQ(reply, "\xFF\xFE\x18");
  }
}

TEST(LineCodec, DiscardKeepsATelnetCommandWhole) {
  LineCodec codec;
  codec.StartTelnet();
  std::string in, reply;
  codec.Receive("x\xFF\xFA\x1F\x00"s, in, reply);
  codec.Discard();
  in.clear();
  // 0x50 still belongs to the open subnegotiation; had Discard forgotten that, it would arrive as
  // a typed P before the y.
  codec.Receive("\x50\xFF\xF0y", in, reply);
  EXPECT_EQ(in, "y");
}

// Case is ignored, but the spelling is not: utf-8 with its hyphen falls back to CP437 like an
// unknown or empty name.
TEST(LineCodec, CharsetNames) {
  struct Case {
    const char* name;
    Charset charset;
  } cases[] = {
      {"cp437", Charset::kCp437}, {"utf8", Charset::kUtf8},    {"UTF8", Charset::kUtf8},
      {"auto", Charset::kAuto},   {"Auto", Charset::kAuto},    {"", Charset::kCp437},
      {"utf-8", Charset::kCp437}, {"latin1", Charset::kCp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CharsetNamed(c.name), c.charset);
  }
}

}  // namespace
