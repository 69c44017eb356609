/*
 * Feeds terminal bytes to KeyDecoder and compares the PcKey values that come out. Feed appends the
 * keys it can settle and holds back an unfinished sequence, Pending tells whether something is
 * held, and Flush settles it when no more input is to come. Decode passes the bytes in one call
 * and DecodeBytewise one at a time; both must agree, because a read may cut a sequence anywhere.
 * The closing tests cover the two helpers around the decoder, PcKey::Code and LetterScanCode.
 */
#include "term/keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Keys = std::vector<PcKey>;

// The fields are ascii, scan and shift. An extended key has ascii 0 and is known by its scan code
// alone.
PcKey Ext(uint8_t scanCode) { return PcKey{0, scanCode, 0}; }
// The cast keeps high bytes positive: where char is signed, '\x82' is -126, but the key must hold
// 130.
PcKey Ch(char c) { return PcKey{static_cast<uint8_t>(c), 0, 0}; }
PcKey AltKey(uint8_t scanCode) { return PcKey{0, scanCode, kShiftAlt}; }
const PcKey kEscKey{27, 0, 0};

// Feeds all bytes at once and flushes.
Keys Decode(const std::string& bytes) {
  // Without the Flush, a lone Esc or a lone high byte at the end would stay held and be missing
  // from the result.
  KeyDecoder d;
  Keys out;
  d.Feed(bytes, out);
  d.Flush(out);
  return out;
}

// Feeds one byte per call, flushing only at the end.
Keys DecodeBytewise(const std::string& bytes) {
  KeyDecoder d;
  Keys out;
  for (char c : bytes) d.Feed(std::string_view(&c, 1), out);
  d.Flush(out);
  return out;
}

struct SeqCase {
  const char* seq;
  uint8_t scan;
};

// A key sequence is complete at its last byte (no Flush needed), decodes the
// same however it is cut, and leaves the text after it alone.
void ExpectEachDecodes(const std::vector<SeqCase>& cases) {
  for (const SeqCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.seq)));
    KeyDecoder d;
    Keys out;
    d.Feed(c.seq, out);
    // Checked before any Flush: a key that needed one would reach the user late.
    EXPECT_FALSE(d.Pending());
    EXPECT_EQ(out, Keys{Ext(c.scan)});
    EXPECT_EQ(DecodeBytewise(c.seq), Keys{Ext(c.scan)});
    EXPECT_EQ(Decode(c.seq + "x"s), (Keys{Ext(c.scan), Ch('x')}));
  }
}

TEST(KeyDecoder, EveryTerminalSequence) {
  // Terminals spell the same key differently: F1, scan code 59, comes as ESC O P, ESC [ 11 ~ or
  // ESC [ [ A. In that last form the second [ must not end the sequence, although [ lies in the
  // range of bytes that normally do.
  ExpectEachDecodes({
      {"\x1bOP", 59},   {"\x1bOQ", 60},   {"\x1bOR", 61},   {"\x1bOS", 62},   {"\x1b[11~", 59},
      {"\x1b[12~", 60}, {"\x1b[13~", 61}, {"\x1b[14~", 62}, {"\x1b[15~", 63}, {"\x1b[17~", 64},
      {"\x1b[18~", 65}, {"\x1b[19~", 66}, {"\x1b[20~", 67}, {"\x1b[21~", 68}, {"\x1b[[A", 59},
      {"\x1b[[B", 60},  {"\x1b[[C", 61},  {"\x1b[[D", 62},  {"\x1b[[E", 63},  {"\x1b[A", 72},
      {"\x1b[B", 80},   {"\x1b[C", 77},   {"\x1b[D", 75},   {"\x1bOA", 72},   {"\x1bOB", 80},
      {"\x1bOC", 77},   {"\x1bOD", 75},   {"\x1b[H", 71},   {"\x1bOH", 71},   {"\x1b[1~", 71},
      {"\x1b[7~", 71},  {"\x1b[F", 79},   {"\x1bOF", 79},   {"\x1b[4~", 79},  {"\x1b[8~", 79},
      {"\x1b[2~", 82},  {"\x1b[3~", 83},  {"\x1b[5~", 73},  {"\x1b[6~", 81},
  });
}

TEST(KeyDecoder, ModifiedKeysAreThePlainKeys) {
  // The number after the semicolon is the modifier and is dropped: ESC [ 1 ; 5 P gives 59 with
  // shift 0, just like the unmodified key.
  ExpectEachDecodes({
      {"\x1b[1;5P", 59},
      {"\x1b[1;2Q", 60},
      {"\x1b[1;3R", 61},
      {"\x1b[1;4S", 62},
      {"\x1b[11;5~", 59},
      {"\x1b[15;2~", 63},
      {"\x1b[17;5~", 64},
      {"\x1b[21;3~", 68},
      {"\x1b[1;5A", 72},
      {"\x1b[1;2B", 80},
      {"\x1b[1;3C", 77},
      {"\x1b[1;5D", 75},
      {"\x1b[1;5H", 71},
      {"\x1b[1;5F", 79},
      {"\x1b[2;3~", 82},
      {"\x1b[3;5~", 83},
      {"\x1b[5;5~", 73},
      {"\x1b[6;2~", 81},
      {"\x1b[1A", 72},
      {"\x1b[1;16A", 72},
      // 16 bytes is the longest sequence taken
      {"\x1b[1;00000000000A", 72},
  });
}

TEST(KeyDecoder, AsciiBytesAreOrdinaryKeysAndDelIsBackspace) {
  for (int b = 1; b < 128; ++b) {
    if (b == 27) continue;
    SCOPED_TRACE(b);
    const auto expected = static_cast<uint8_t>(b == 127 ? 8 : b);
    EXPECT_EQ(Decode(std::string(1, static_cast<char>(b))), Keys{(PcKey{expected, 0, 0})});
  }
  // The NUL is appended as a char, since a "\0" literal would append nothing.
  EXPECT_EQ(Decode("\r"s + '\0' + "a"), (Keys{Ch('\r'), Ch('a')})) << "NUL is no key";
}

// A high-bit byte that is not followed by the rest of a UTF-8 character:
// Alt+letter from a meta key when its low bits are a letter, else itself.
TEST(KeyDecoder, LoneHighBytesAreAltLettersOrThemselves) {
  for (int b = 0x80; b < 0x100; ++b) {
    SCOPED_TRACE(b);
    const char low = static_cast<char>(b & 0x7F);
    // 0xF8 has the low bits 0x78, 'x', and so is Alt+X, scan code 45; 0x80 has the low bits 0, no
    // letter, and stays 0x80.
    const PcKey expected = std::isalpha(static_cast<unsigned char>(low))
                               ? AltKey(LetterScanCode(low))
                               : PcKey{static_cast<uint8_t>(b), 0, 0};
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Decode(byte), Keys{expected}) << "at Flush";
    // A byte such as 0xC3 may start a UTF-8 character. The '!' is no continuation byte, so it
    // settles the held byte first and then counts as a key itself.
    EXPECT_EQ(Decode(byte + "!"), (Keys{expected, Ch('!')})) << "before text";
    EXPECT_EQ(Decode(byte + "\x1b[A"), (Keys{expected, Ext(72)})) << "before a sequence";
  }
}

// ESC O is both Alt+O and the start of sequences such as ESC O P. It becomes Alt+O, scan code 24,
// only when the input ends or a control byte like Enter follows. Upper and lower case give the
// same key.
TEST(KeyDecoder, AltLetters) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  // Some literals are split because a hex escape takes every hex digit after it: "\xEEa" would be
  // read as one escape.
  const Case cases[] = {
      {"\x1b"
       "x",
       {AltKey(45)}},
      {"\x1b"
       "X",
       {AltKey(45)}},
      {"\xF8", {AltKey(45)}},
      {"\x1b"
       "n",
       {AltKey(49)}},
      {"\xEE", {AltKey(49)}},
      {"\xEE"
       "a",
       {AltKey(49), Ch('a')}},
      {"\x1b"
       "q\x1b"
       "m",
       {AltKey(16), AltKey(50)}},
      {"\x1b"
       "O",
       {AltKey(24)}},
      {"\x1b"
       "O\r",
       {AltKey(24), Ch('\r')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
    EXPECT_EQ(DecodeBytewise(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, Utf8TextBecomesItsCp437Byte) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  // Characters without a usable CP437 byte vanish with no substitute. The arrow and the note do
  // have glyphs, at 0x1B and 0x0D, but passing those on would press Esc and Enter for the user.
  const Case cases[] = {
      {"\xC3\xA9", {Ch('\x82')}},      // é
      {"\xC3\xBC", {Ch('\x81')}},      // ü
      {"\xC2\xA0", {Ch('\xFF')}},      // no-break space
      {"\xE2\x96\x91", {Ch('\xB0')}},  // ░
      {"\xE2\x96\x88"
       "ok",
       {Ch('\xDB'), Ch('o'), Ch('k')}},  // █
      {"\xCE\xB1", {Ch('\xE0')}},        // α
      {"\xE2\x82\xAC"
       "a",
       {Ch('a')}},  // € has no CP437 glyph
      {"\xF0\x9F\x98\x80"
       "a",
       {Ch('a')}},  // nor has an emoji
      {"\xE2\x86\x90\xE2\x99\xAA"
       "a",
       {Ch('a')}},  // ← and ♪ are not Esc and Enter
      {"\xC3"
       "a",
       {AltKey(46), Ch('a')}},  // a lead byte without its tail
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
    EXPECT_EQ(DecodeBytewise(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, OverlongUtf8IsNotText) {
  // A decoder that only joins the payload bits would get 0xE9 from E0 83 A9, the same as from the
  // proper C3 A9. What comes out instead is left open; it just must not be 0x82.
  for (const std::string& bytes : {"\xE0\x83\xA9"s, "\xF0\x80\x83\xA9"s}) {  // é, overlong
    SCOPED_TRACE(testing::PrintToString(bytes));
    for (const PcKey& k : Decode(bytes)) EXPECT_NE(k, Ch('\x82'));
  }
}

TEST(KeyDecoder, PartialInputWaitsForTheRest) {
  KeyDecoder d;
  Keys out;
  // The 'a' is delivered at once while E2 96 is held. The next call completes that character with
  // 91 and leaves ESC [ 1 held, which "5~" then turns into scan code 63.
  d.Feed("a\xE2\x96", out);
  EXPECT_EQ(out, Keys{Ch('a')});
  EXPECT_TRUE(d.Pending());
  d.Feed("\x91\x1b[1", out);
  EXPECT_EQ(out, (Keys{Ch('a'), Ch('\xB0')}));
  EXPECT_TRUE(d.Pending());
  d.Feed("5~", out);
  EXPECT_EQ(out, (Keys{Ch('a'), Ch('\xB0'), Ext(63)}));
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, EscapeKey) {
  KeyDecoder d;
  Keys out;
  // Feed cannot tell the Esc key from the start of a sequence, so it yields nothing; the caller
  // decides how long to wait before calling Flush.
  d.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.Pending());
  d.Flush(out);
  EXPECT_EQ(out, Keys{kEscKey});
  EXPECT_FALSE(d.Pending());

  // A second Esc settles the first, and so does a byte that is neither a letter nor a sequence
  // opener, such as '1' or Enter.
  EXPECT_EQ(Decode("\x1b\x1b"), (Keys{kEscKey, kEscKey}));
  EXPECT_EQ(Decode("\x1b\x1b[A"), (Keys{kEscKey, Ext(72)}));
  EXPECT_EQ(Decode("\x1b"
                   "1"),
            (Keys{kEscKey, Ch('1')}));
  EXPECT_EQ(Decode("\x1b\r"), (Keys{kEscKey, Ch('\r')}));
  EXPECT_EQ(Decode("\x1b\x7f"), (Keys{kEscKey, Ch('\b')}));
}

TEST(KeyDecoder, GarbageIsDroppedWholeAndTheTextAfterItKept) {
  struct Case {
    std::string bytes;
    Keys keys;
  };
  const Keys ab{Ch('a'), Ch('b')};
  // An unknown or overlong sequence is swallowed up to its final byte, or its digits would appear
  // as typed text. A control byte inside one abandons it but still counts: ESC [ 1 2 Enter leaves
  // Enter, and a new ESC starts afresh. A sequence cut off by the end of input gives nothing at
  // Flush, not even Esc.
  const Case cases[] = {
      {"\x1b[99zab", ab},
      {"\x1b[?1;2cab", ab},
      {"\x1b[>0;95;0cab", ab},
      {"\x1b[[Zab", ab},
      {"\x1bOxab", ab},
      {"\x1b[1;5Xab", ab},
      {"\x1b[2;5Aab", ab},
      {"\x1b[99~ab", ab},
      {"\x1b[" + std::string(40, '1') + "Aab", ab},
      {"\x1b[1;000000000000Aab", ab},  // 17 bytes: one too many
      {"\x1b[" + std::string(40, '1'), {}},
      {"\x1b[12\rab", {Ch('\r'), Ch('a'), Ch('b')}},
      {"\x1b[1\x1b[A", {Ext(72)}},
      {"\x1b[", {}},
      {"\x1b[1;", {}},
      {"\xE2\x96", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
    EXPECT_EQ(DecodeBytewise(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, AStreamDecodesTheSameHoweverItIsCut) {
  const std::string stream =
      "hi\x1b[A\x1bOP\x1b"
      "x\xF8\xC3\xA9\x1b[15;5~\x1b[99z!\x1b\x1b[[C\x7f\r"
      "\x1b[" +
      std::string(30, '9') + "~ok\xE2\x96\x91\x1b[1;3D";
  const Keys whole = Decode(stream);
  ASSERT_EQ(whole, (Keys{Ch('h'), Ch('i'), Ext(72), Ext(59), AltKey(45), AltKey(45), Ch('\x82'),
                         Ext(63), Ch('!'), kEscKey, Ext(61), Ch('\b'), Ch('\r'), Ch('o'), Ch('k'),
                         Ch('\xB0'), Ext(75)}));
  // Runs through the size itself, so that an empty first and an empty second piece are tried too.
  // There is no Flush between the pieces, as that would settle a sequence cut in half.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    KeyDecoder d;
    Keys out;
    d.Feed(std::string_view(stream).substr(0, cut), out);
    d.Feed(std::string_view(stream).substr(cut), out);
    d.Flush(out);
    EXPECT_EQ(out, whole);
  }
}

TEST(KeyDecoder, RandomBytesGiveWellFormedKeysAndTheDecoderRecovers) {
  // Esc, [, O and ; are repeated to make them likelier, so that many chunks come close to real
  // sequences.
  const std::string alphabet =
      "\x1b\x1b\x1b[[[OO;;0123456789~ABCDHFPQRSxz\r\x7f\xc3\xe2\xa9\x96\xf8";
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> any(0, 255), len(1, 24);
    KeyDecoder d;
    Keys out;
    for (int chunk = 0; chunk < 30; ++chunk) {
      std::string bytes;
      for (int i = len(rng); i > 0; --i) {
        // About one byte in four is drawn from all 256 values, the rest from the alphabet.
        bytes += any(rng) < 64 ? static_cast<char>(any(rng)) : alphabet[pick(rng)];
      }
      d.Feed(bytes, out);
    }
    d.Flush(out);
    EXPECT_FALSE(d.Pending());
    for (const PcKey& k : out) {
      // Each key must be of one kind: a character without scan code or shift, or a scan code
      // without a character, where Alt is the only shift allowed.
      const bool ordinary = k.ascii != 0 && k.scan == 0 && k.shift == 0;
      const bool extended = k.ascii == 0 && k.scan != 0 && (k.shift == 0 || k.shift == kShiftAlt);
      ASSERT_TRUE(ordinary || extended)
          << int{k.ascii} << " " << int{k.scan} << " " << int{k.shift};
    }
    // The same decoder goes on: anything left over from the noise would spoil the plain Up and 'z'
    // expected here.
    out.clear();
    d.Feed("\x1b[Az", out);
    EXPECT_EQ(out, (Keys{Ext(72), Ch('z')}));
  }
}

TEST(PcKey, CodeIsWhatAKeyboardReadReturns) {
  EXPECT_EQ(Ch('a').Code(), "a");
  EXPECT_EQ(kEscKey.Code(), "\x1b");
  EXPECT_EQ(Ch('\x82').Code(), "\x82");
  // The s suffix keeps the leading NUL, at which a plain literal would end. The second byte is the
  // scan code: ';' is 59 and 'H' is 72.
  EXPECT_EQ(Ext(59).Code(), "\0;"s);
  EXPECT_EQ(Ext(72).Code(), "\0H"s);
  // Code leaves the shift out, so Alt shows only through the scan code.
  EXPECT_EQ(AltKey(45).Code(), "\0\x2d"s);
}

TEST(LetterScanCode, EveryLetterInBothCasesAndNothingElse) {
  const std::string order = "qwertyuiopasdfghjklzxcvbnm";
  // Codes follow the keyboard rows, not the alphabet, with gaps between rows: 16 to 25, 30 to 38
  // and 44 to 50.
  const uint8_t codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                           33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(LetterScanCode(order[i]), codes[i]);
    EXPECT_EQ(LetterScanCode(static_cast<char>(std::toupper(order[i]))), codes[i]);
  }
  // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges. '\xE1' is 'a' with
  // the high bit set, which must not be masked off here.
  for (char c : {'\0', '1', '@', '[', '`', '{', ' ', '\x1b', '\xE1'}) {
    SCOPED_TRACE(int{c});
    EXPECT_EQ(LetterScanCode(c), 0);
  }
}

}  // namespace
