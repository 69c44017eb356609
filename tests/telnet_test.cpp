/*
 * Feeds raw telnet byte streams to TelnetLayer and checks the data left once commands are removed
 * and the reply bytes owed to the client. Each table stream is cut at every position and then sent
 * byte by byte, so parser state has to carry over between Feed calls. The other tests cover the
 * opening offers with the option state of each side, and a round trip through Escape and Feed.
 * Where options are negotiated, Start runs first, because answers depend on what it has offered.
 */
#include "term/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Readable telnet bytes: IAC is "\xFF", the verbs and options by name.
const std::string IAC = "\xFF";
const std::string WILL = IAC + "\xFB", WONT = IAC + "\xFC", DO = IAC + "\xFD", DONT = IAC + "\xFE";
const std::string SB = IAC + "\xFA", SE = IAC + "\xF0";
// BINARY needs the s suffix: a plain "\x00" literal would end at its NUL and give an empty string.
const std::string BINARY = "\x00"s, ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1F",
                  LINEMODE = "\x22";

struct Case {
  const char* name;
  std::string in;
  std::string data;
  std::string reply;
};

// Replies exclude what Start returns. In "echo asked again after a refusal", DONT ECHO turns down
// Start's offer without a reply, so the DO ECHO after it counts as a new request and gets WILL
// ECHO.
const Case kCases[] = {
    {"plain text", "abc", "abc", ""},
    {"a doubled 255 is one data byte", "a" + IAC + IAC + "b",
     "a\xFF"
     "b",
     ""},
    {"CR NUL is CR", "1\r"s + '\0' + "2", "1\r2", ""},
    {"CR LF is CR", "1\r\n2", "1\r2", ""},
    {"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
    {"a lone LF stays", "\n", "\n", ""},
    {"NUL not after CR stays", "a\0b"s, "a\0b"s, ""},
    {"NOP, GA, AYT and a break are removed",
     "a" + IAC + "\xF1" + IAC + "\xF9" + IAC + "\xF6" + IAC + "\xF3" + "b", "ab", ""},
    {"a subnegotiation is removed whole", "x" + SB + TTYPE + "\x00XTERM"s + IAC + IAC + SE + "y",
     "xy", ""},
    {"window size report", SB + NAWS + "\x00\x50\x00\x18"s + SE + "q", "q", ""},
    {"a subnegotiation cut by a command", SB + NAWS + "\x00\x50"s + WILL + TTYPE + "z", "z",
     DONT + TTYPE},
    // The answers: the door's own offers are confirmed silently; what it
    // does not do is refused once per request.
    {"client agrees to the offers", DO + ECHO + DO + SGA + DO + BINARY + WILL + BINARY, "", ""},
    {"terminal type and window size refused", WILL + TTYPE + WILL + NAWS, "",
     DONT + TTYPE + DONT + NAWS},
    {"linemode refused both ways", DO + LINEMODE + WILL + LINEMODE, "",
     WONT + LINEMODE + DONT + LINEMODE},
    {"client echo refused", WILL + ECHO, "", DONT + ECHO},
    {"client go-ahead suppression accepted", WILL + SGA, "", DO + SGA},
    {"a refused offer is dropped silently", DONT + ECHO + WONT + BINARY, "", ""},
    {"echo asked again after a refusal", DONT + ECHO + DO + ECHO, "", WILL + ECHO},
    {"an agreed option switched off is confirmed", DO + ECHO + DONT + ECHO, "", WONT + ECHO},
    {"repeated agreement says nothing", DO + ECHO + DO + ECHO + WILL + SGA + WILL + SGA, "",
     DO + SGA},
    {"client ends its side", WILL + BINARY + WONT + BINARY, "", DONT + BINARY},
    {"a WONT for an option never on says nothing", WONT + TTYPE, "", ""},
};

TEST(TelnetLayer, CommandsAreRemovedAndAnsweredHoweverTheReadsAreSplit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cut runs up to and including size(), so "abc" gives four splits, the first and last with
    // one empty Feed. Each split needs a fresh layer, since option state would change later
    // replies.
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      SCOPED_TRACE(cut);
      TelnetLayer t;
      t.Start();
      std::string data, reply;
      t.Feed(c.in.substr(0, cut), data, reply);
      // Feed appends to both strings, so they hold totals over the two calls.
      t.Feed(c.in.substr(cut), data, reply);
      EXPECT_EQ(data, c.data);
      EXPECT_EQ(reply, c.reply);
    }
    TelnetLayer t;
    t.Start();
    std::string data, reply;
    for (char b : c.in) t.Feed(std::string(1, b), data, reply);
    EXPECT_EQ(data, c.data) << "byte by byte";
    EXPECT_EQ(reply, c.reply) << "byte by byte";
  }
}

TEST(TelnetLayer, StartOffersEchoAndGoAheadSuppressionAndAsksForBinary) {
  TelnetLayer t;
  EXPECT_EQ(t.Start(), WILL + ECHO + WILL + SGA + WILL + BINARY + DO + BINARY);
  // An offer alone leaves the option off until the client's DO arrives.
  EXPECT_FALSE(t.Local(1));
  std::string data, reply;
  t.Feed(DO + ECHO + DO + SGA + WILL + BINARY, data, reply);
  EXPECT_TRUE(t.Local(1));
  EXPECT_TRUE(t.Local(3));
  EXPECT_TRUE(t.Remote(0));
  // WILL BINARY switches on only the client's direction; no DO BINARY came for this side.
  EXPECT_FALSE(t.Local(0));
}

TEST(TelnetLayer, EveryByteSurvivesTheWireBothWays) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    // Without CR, the NUL and LF in the stream follow other bytes, so Feed keeps them.
    if (b != '\r') all.push_back(static_cast<char>(b));
  }
  std::string wire;
  TelnetLayer::Escape(all, wire);
  EXPECT_EQ(wire.size(), all.size() + 1);  // only 255 is doubled
  // 255 was pushed last, so its doubled pair ends the 256-byte wire string.
  EXPECT_EQ(wire.substr(wire.size() - 2), IAC + IAC);
  TelnetLayer t;
  std::string data, reply;
  t.Feed(wire, data, reply);
  EXPECT_EQ(data, all);
  EXPECT_EQ(reply, "");
}

}  // namespace
