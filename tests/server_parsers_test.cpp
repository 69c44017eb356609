// What the server reads from the network before a door starts: addresses
// and networks, the RLogin handshake, the PROXY protocol header, a telnet
// guest's name, and the name a caller takes onto the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/address.h"
#include "server/guest_prompt.h"
#include "server/node_claim.h"
#include "server/proxy_header.h"
#include "server/rlogin_handshake.h"

namespace {

using namespace std::string_literals;

// Text goes to an address and back to text, so both the parser and the printer are held to one
// spelling; admission is then tested on the networks parsed from a list.
TEST(ServerAddress, EndpointsNetworksAndWhatTheyAdmit) {
  Endpoint e;
  ASSERT_TRUE(ParseEndpoint("127.0.0.1:2513", e));
  EXPECT_EQ(EndpointText(e), "127.0.0.1:2513");
  ASSERT_TRUE(ParseEndpoint("[::1]:0", e));
  EXPECT_EQ(EndpointText(e), "[::1]:0");
  // An IPv6 endpoint needs its brackets, which is why "::1:23" fails: its last colon could belong
  // to the address. Ports run from 0, accepted above, to 65535.
  for (const char* bad : {"127.0.0.1", "::1:23", "1.2.3.4:65536", "1.2.3:23", "host:23", ":23",
                          "1.2.3.4:-1", "1.2.3.4:"}) {
    EXPECT_FALSE(ParseEndpoint(bad, e)) << bad;
  }

  std::vector<IpNetwork> nets;
  std::string bad;
  ASSERT_TRUE(ParseNetworks("192.0.2.0/24, 127.0.0.1 2001:db8::/32", nets, bad));
  ASSERT_EQ(nets.size(), 3u);
  struct Case {
    const char* address;
    bool admitted;
  } cases[] = {
      {"192.0.2.0", true},
      {"192.0.2.255", true},
      {"192.0.3.1", false},
      {"127.0.0.1", true},
      {"127.0.0.2", false},
      {"2001:db8::7", true},
      {"2001:db9::7", false},
      {"::1", false},
      // Mapped into IPv6 by a listener on [::], an IPv4 address is still itself.
      {"::ffff:192.0.2.9", true},
  };
  for (const Case& c : cases) {
    IpAddress address;
    ASSERT_TRUE(ParseIpAddress(c.address, address)) << c.address;
    EXPECT_EQ(Admits(nets, address), c.admitted) << c.address;
  }
  // The mapped form is also printed as plain IPv4, so one caller reads the same whichever listener
  // took the call.
  IpAddress mapped;
  ASSERT_TRUE(ParseIpAddress("::ffff:10.1.2.3", mapped));
  EXPECT_EQ(AddressText(mapped), "10.1.2.3");

  ASSERT_TRUE(ParseNetworks("0.0.0.0/0", nets, bad));
  IpAddress any;
  ParseIpAddress("203.0.113.5", any);
  EXPECT_TRUE(Admits(nets, any));
  for (const char* list : {"192.0.2.0/33", "10.0.0.0/8, nonsense", "::/129", "1.2.3.4/", "[::1]"}) {
    EXPECT_FALSE(ParseNetworks(list, nets, bad)) << list;
    EXPECT_FALSE(bad.empty()) << list;
  }
  // Separators alone name no network, and that counts as a failure rather than as an empty list.
  EXPECT_FALSE(ParseNetworks(" , ", nets, bad));
}

// The handshake is an empty field, then two names and terminal/speed, each ended by a NUL. The "s"
// suffix on the literals matters: without it the string would stop at the first NUL and be empty.
TEST(RloginHandshake, FieldsSpeedAndWhereTheCallersBytesBegin) {
  RloginHandshake h;
  size_t used = 0;
  const std::string whole = "\0secret\0ALICE\0ansi-bbs/57600\0"s;
  // Here `used` must be 29: 1 for the leading NUL, 7 for "secret", 6 for "ALICE" and 15 for the
  // terminal field, each with its NUL. "typed" is left over as the caller's first input.
  ASSERT_EQ(ParseRloginHandshake(whole + "typed", h, used), HandshakeState::kDone);
  EXPECT_EQ(used, whole.size());
  EXPECT_EQ(h.clientUser, "secret");
  EXPECT_EQ(h.serverUser, "ALICE");
  EXPECT_EQ(h.terminal, "ansi-bbs");
  EXPECT_EQ(h.speed, "57600");
  // Every shorter start of it asks for more, one byte at a time.
  for (size_t n = 0; n < whole.size(); ++n) {
    EXPECT_EQ(ParseRloginHandshake(whole.substr(0, n), h, used), HandshakeState::kMore) << n;
  }
  // Empty names are allowed, and a terminal without a slash has no speed. `h` has been through the
  // parses above, so empty fields must really be written as empty.
  ASSERT_EQ(ParseRloginHandshake("\0\0\0xterm\0"s, h, used), HandshakeState::kDone);
  EXPECT_EQ(h.clientUser, "");
  EXPECT_EQ(h.speed, "");

  // Too long a field is bad in each of the three places, and twice here without its closing NUL,
  // so the parser refuses it at once instead of asking for more. The first entry fails because it
  // does not begin with a NUL.
  const std::string longField(kRloginFieldLimit + 1, 'x');
  for (const std::string& bad : {"x\0a\0b\0c\0"s, "\0"s + longField, "\0a\0"s + longField + "\0"s,
                                 "\0a\0b\0"s + longField}) {
    EXPECT_EQ(ParseRloginHandshake(bad, h, used), HandshakeState::kBad);
  }
  // A field of exactly the limit still passes; the limit does not count the NUL.
  EXPECT_EQ(
      ParseRloginHandshake("\0"s + std::string(kRloginFieldLimit, 'x') + "\0b\0c\0"s, h, used),
      HandshakeState::kDone);
}

// Builds a version 2 header: 12 signature bytes, version 2 in the high half of the next byte with
// the command in the low half, the family, then the block's length, high byte first. That makes 16
// bytes before the block, so a 12-byte block gives 28 in all.
std::string V2(uint8_t command, uint8_t family, const std::string& block) {
  std::string h = "\r\n\r\n\0\r\nQUIT\n"s;
  h += static_cast<char>(0x20 | command);
  h += static_cast<char>(family);
  h += static_cast<char>(block.size() >> 8);
  h += static_cast<char>(block.size() & 0xff);
  return h + block;
}

TEST(ProxyHeader, VersionOneAndTwoNameTheRealClient) {
  struct Case {
    const char* name;
    std::string bytes;
    HandshakeState state;
    size_t used;
    bool local;
    const char* source;
  };
  // Source address, destination address, source port, destination port, in network order: 0x9C40
  // is 40000 and 0x09D1 is 2513.
  const std::string v4 = "\xc0\x00\x02\x07\x7f\x00\x00\x01\x9c\x40\x09\xd1"s;  // 192.0.2.7:40000
  // The IPv6 block is two 16-byte addresses and two ports. Bytes 0 to 15 hold the source, and its
  // port starts at 32, where 0x0017 is 23.
  std::string v6(36, '\0');
  v6[0] = '\x20';
  v6[1] = '\x01';
  v6[2] = '\x0d';
  v6[3] = '\xb8';
  v6[15] = '\x05';
  v6[32] = '\x00';
  v6[33] = '\x17';
  std::string mapped(36, '\0');
  mapped[10] = mapped[11] = '\xff';
  mapped[12] = '\x0a';
  mapped[15] = '\x09';
  // For a finished header `used` covers the whole of it, including what is skipped: 4 bytes of
  // TLVs make 28 into 32, and UNSPEC's 3 unread bytes make 16 into 19. In the kMore and kBad rows
  // only the state is compared; the last three columns are fillers.
  const std::vector<Case> cases = {
      {"v1 TCP4", "PROXY TCP4 192.0.2.7 127.0.0.1 40000 2513\r\nrest", HandshakeState::kDone, 43,
       false, "192.0.2.7:40000"},
      {"v1 TCP6", "PROXY TCP6 2001:db8::5 ::1 23 2513\r\n", HandshakeState::kDone, 36, false,
       "[2001:db8::5]:23"},
      {"v1 UNKNOWN", "PROXY UNKNOWN\r\n", HandshakeState::kDone, 15, true, ""},
      {"v1 UNKNOWN with addresses", "PROXY UNKNOWN ffff::1 ::1 1 2\r\n", HandshakeState::kDone, 31,
       true, ""},
      {"v1 unfinished", "PROXY TCP4 192.0.2.7 127", HandshakeState::kMore, 0, true, ""},
      {"v1 start", "PROX", HandshakeState::kMore, 0, true, ""},
      {"v1 family wrong", "PROXY TCP4 ::1 ::1 1 2\r\n", HandshakeState::kBad, 0, true, ""},
      {"v1 port too big", "PROXY TCP4 1.2.3.4 1.2.3.4 65536 2\r\n", HandshakeState::kBad, 0, true,
       ""},
      {"v1 port with zero", "PROXY TCP4 1.2.3.4 1.2.3.4 023 2\r\n", HandshakeState::kBad, 0, true,
       ""},
      {"v1 too few words", "PROXY TCP4 1.2.3.4 1.2.3.4 1\r\n", HandshakeState::kBad, 0, true, ""},
      {"v1 bare LF", "PROXY TCP4 1.2.3.4\n", HandshakeState::kBad, 0, true, ""},
      {"v1 too long", "PROXY " + std::string(120, 'x'), HandshakeState::kBad, 0, true, ""},
      {"v1 lower case", "proxy TCP4 1.2.3.4 1.2.3.4 1 2\r\n", HandshakeState::kBad, 0, true, ""},
      {"v2 TCP4", V2(1, 0x11, v4) + "x", HandshakeState::kDone, 28, false, "192.0.2.7:40000"},
      {"v2 TCP6", V2(1, 0x21, v6), HandshakeState::kDone, 52, false, "[2001:db8::5]:23"},
      {"v2 mapped", V2(1, 0x21, mapped), HandshakeState::kDone, 52, false, "10.0.0.9:0"},
      {"v2 with TLVs", V2(1, 0x11, v4 + "\x04\x00\x01x"s), HandshakeState::kDone, 32, false,
       "192.0.2.7:40000"},
      {"v2 LOCAL", V2(0, 0x00, ""), HandshakeState::kDone, 16, true, ""},
      {"v2 UNSPEC", V2(1, 0x00, "abc"), HandshakeState::kDone, 19, true, ""},
      {"v2 short block", V2(1, 0x11, v4.substr(0, 8)), HandshakeState::kBad, 0, true, ""},
      {"v2 unfinished", V2(1, 0x11, v4).substr(0, 20), HandshakeState::kMore, 0, true, ""},
      {"v2 signature part", "\r\n\r\n\0\r"s, HandshakeState::kMore, 0, true, ""},
      {"v2 version 3", V2(1, 0x11, v4).replace(12, 1, "\x31"), HandshakeState::kBad, 0, true, ""},
      {"v2 command 2", V2(2, 0x11, v4), HandshakeState::kBad, 0, true, ""},
      {"v2 block too long", V2(1, 0x11, std::string(600, 'x')), HandshakeState::kBad, 0, true, ""},
      {"an RLogin handshake", "\0secret\0ALICE\0ansi/9600\0"s, HandshakeState::kBad, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyHeader header;
    // No row expects 99, so a parser that finishes without setting `used` is caught.
    size_t used = 99;
    EXPECT_EQ(ParseProxyHeader(c.bytes, header, used), c.state);
    if (c.state != HandshakeState::kDone) continue;
    EXPECT_EQ(used, c.used);
    EXPECT_EQ(header.local, c.local);
    // A local header names no client, so its source is not looked at.
    if (!c.local) {
      EXPECT_EQ(EndpointText(header.source), c.source);
    }
  }
}

// One prompt is fed in pieces, as a network delivers them, so telnet state and the letters typed
// so far must survive from one Feed to the next.
TEST(GuestPrompt, NegotiatesAsksEchoesAndTakesANameOfTwoToTwentyFive) {
  GuestPrompt prompt;
  const std::string hello = prompt.Start();
  // The door's own offers first: echo, no go-ahead, binary both ways.
  EXPECT_EQ(hello.substr(0, 12), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00"s);
  EXPECT_NE(hello.find("What is your name?"), std::string::npos);
  std::string reply;
  // The client's answers to the offers, then a name typed with a slip.
  EXPECT_EQ(prompt.Feed("\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x00"s, reply),
            GuestPrompt::Result::kMore);
  reply.clear();
  // DEL takes back the "x" and wipes it on the caller's screen with backspace, blank, backspace.
  EXPECT_EQ(prompt.Feed("Bx\x7f", reply), GuestPrompt::Result::kMore);
  EXPECT_EQ(reply, "Bx\b \b");
  reply.clear();
  // The "B" kept from the last Feed starts the name. "!" is neither taken nor echoed, CR ends the
  // name, and the LF after it adds nothing to the reply.
  EXPECT_EQ(prompt.Feed("ob 7!\r\n", reply), GuestPrompt::Result::kName);
  EXPECT_EQ(prompt.Name(), "Bob 7");
  EXPECT_EQ(reply, "ob 7\r\n");
}

// Each entry of the table gets a fresh prompt, so a refused name is a first try and gives kMore,
// not kGiveUp. Blanks around a name do not count towards its length: two blanks are no name, while
// " Al " is one.
TEST(GuestPrompt, ThreeTriesThenNoName) {
  struct Case {
    std::string typed;
    bool valid;
  } cases[] = {{"A", false},   {"  ", false}, {"Al", true}, {std::string(25, 'z'), true},
               {" Al ", true}, {"A_l", true} /* "_" is not taken, so "Al" arrives */};
  for (const Case& c : cases) {
    GuestPrompt prompt;
    prompt.Start();
    std::string reply;
    EXPECT_EQ(prompt.Feed(c.typed + "\r", reply),
              c.valid ? GuestPrompt::Result::kName : GuestPrompt::Result::kMore)
        << c.typed;
  }
  // The same prompt now fails three times. An empty line counts as a try, just like a name of one
  // letter, and the third failure ends the asking.
  GuestPrompt prompt;
  prompt.Start();
  std::string reply;
  EXPECT_EQ(prompt.Feed("\r", reply), GuestPrompt::Result::kMore);
  EXPECT_NE(reply.find("What is your name?"), std::string::npos);
  EXPECT_EQ(prompt.Feed("x\r", reply), GuestPrompt::Result::kMore);
  EXPECT_EQ(prompt.Feed("\r", reply), GuestPrompt::Result::kGiveUp);
  // Typing stops at 25: the 26th key is neither taken nor echoed.
  GuestPrompt longer;
  longer.Start();
  reply.clear();
  longer.Feed(std::string(26, 'q'), reply);
  EXPECT_EQ(reply, std::string(25, 'q'));
  // The check stands on its own as well, without relying on the prompt having stopped the typing
  // at 25 or dropped bytes beyond ASCII.
  EXPECT_FALSE(ValidGuestName(std::string(26, 'q')));
  EXPECT_FALSE(ValidGuestName("Bob\xe9"));
}

// The tag is kept whole and the name gives way. In 25 characters "@ABC" leaves 21 for the name,
// "@BOARD123" only 16. Blanks left at the end by the cut are dropped, so "Cut before" ends up
// shorter than its 16, and an ESC becomes a blank.
TEST(CallerName, NameAtTagWithinTheDropFilesNameWidth) {
  struct Case {
    const char* name;
    const char* tag;
    const char* expected;
  } cases[] = {
      {"ALICE", "ABC", "ALICE@ABC"},
      {"SYSOP", "ZV", "SYSOP@ZV"},
      {"  Bob Smith  ", "ZV", "Bob Smith@ZV"},
      {"Alexandra Konstantinopolous", "ABC", "Alexandra Konstantino@ABC"},
      {"Alexandra Konstantin opolous", "BOARD123", "Alexandra Konsta@BOARD123"},
      {"Name cut at a blank here", "ABCDEFGH", "Name cut at a bl@ABCDEFGH"},
      {"Cut before       blanks", "ABCDEFGH", "Cut before@ABCDEFGH"},
      {"Eve\x1b[2J", "ABC", "Eve [2J@ABC"},
      {"", "ABC", "@ABC"},
  };
  for (const Case& c : cases) {
    const std::string name = CallerName(c.name, c.tag);
    EXPECT_EQ(name, c.expected) << c.name;
    EXPECT_LE(name.size(), kCallerNameWidth);
  }
}

}  // namespace
