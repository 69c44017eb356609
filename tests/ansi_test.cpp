/*
 * Writes byte strings through the ANSI painter onto a screen and compares cells, cursor and bell
 * count with what an ANSI terminal would show. Every test starts from the same door screen, and
 * many end by checking that its status rows and print colours survived. The table tests build a
 * new screen and painter for each case, so no colour, saved cursor or half-read sequence leaks
 * into the next. The last two tests use no table: one cuts a fixed input at every position, the
 * other feeds seeded random bytes.
 */
#include "term/ansi.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A screen as the door sets it up for a display file: a text window of rows
// 1-23 and two sysop status rows below it, in the door's own colours.
Screen DoorScreen() {
  Screen s;
  s.Locate(24, 1);
  s.Print("status one");
  s.Locate(25, 1);
  s.Print("status two");
  s.SetWindow(1, 23);
  // Foreground 10 on background 2 packs to 2 * 16 + 10 = 0x2A, the value ExpectStatusRowsIntact
  // looks for. It differs from the painter's starting 0x07, so a painter that left its own colour
  // in the screen's print attribute would be noticed.
  s.SetColors(10, 2);
  s.Locate(1, 1);
  return s;
}

void ExpectStatusRowsIntact(const Screen& s) {
  EXPECT_EQ(s.RowText(24), "status one");
  EXPECT_EQ(s.RowText(25), "status two");
  EXPECT_EQ(s.Attr(), 0x2A) << "the door's print colours are not the painter's";
}

std::vector<std::string> Rows(const Screen& s, int from, int to) {
  std::vector<std::string> rows;
  for (int r = from; r <= to; ++r) rows.push_back(s.RowText(r));
  return rows;
}

TEST(AnsiPainter, TextLineBreaksAndMovesReadLikeTheScreen) {
  Screen s = DoorScreen();
  AnsiPainter p;
  // CR LF leads to row 2, column 1, and the move down by two to row 4; five letters later the
  // cursor is in column 6.
  p.Write(s, "Hello\r\n\x1b[2BWorld");
  EXPECT_EQ(Rows(s, 1, 4), (std::vector<std::string>{"Hello", "", "", "World"}));
  EXPECT_EQ(s.Row(), 4);
  EXPECT_EQ(s.Col(), 6);
  ExpectStatusRowsIntact(s);
}

TEST(AnsiPainter, CursorMovesStayInsideTheWindow) {
  struct Case {
    const char* input;
    int row;
    int col;
  };
  // A missing or zero parameter counts as 1, and a large one is held at the edge: row 25 becomes
  // 23, column 200 becomes 80, and a number too long for an int still gives row 23. Tab stops lie
  // eight apart from column 1, so a tab goes from 8 to 9 and from 9 to 17; from 75 the next stop
  // would be 81, so it ends at 80.
  const Case cases[] = {
      {"\x1b[5;10H", 5, 10},
      {"\x1b[5;10f", 5, 10},
      {"\x1b[5;5H\x1b[H", 1, 1},
      {"\x1b[;7H", 1, 7},
      {"\x1b[7H", 7, 1},
      {"\x1b[0;0H", 1, 1},
      {"\x1b[25;1H", 23, 1},
      {"\x1b[10;200H", 10, 80},
      {"\x1b[99999999999999999999;3H", 23, 3},
      {"\x1b[10;10H\x1b[3A", 7, 10},
      {"\x1b[10;10H\x1b[A", 9, 10},
      {"\x1b[10;10H\x1b[0A", 9, 10},
      {"\x1b[10;10H\x1b[99A", 1, 10},
      {"\x1b[10;10H\x1b[B", 11, 10},
      {"\x1b[10;10H\x1b[99B", 23, 10},
      {"\x1b[10;10H\x1b[5C", 10, 15},
      {"\x1b[10;10H\x1b[200C", 10, 80},
      {"\x1b[10;10H\x1b[D", 10, 9},
      {"\x1b[10;10H\x1b[99D", 10, 1},
      {"\x1b[3;4H\x1b[s\x1b[20;20H\x1b[u", 3, 4},
      {"\x1b[10;10H\r", 10, 1},
      {"\x1b[10;10H\n", 11, 10},
      {"\x1b[10;10H\b", 10, 9},
      {"\x1b[10;1H\b", 10, 1},
      {"\t", 1, 9},
      {"\x1b[1;8H\t", 1, 9},
      {"\x1b[1;9H\t", 1, 17},
      {"\x1b[1;75H\t", 1, 80},
      {"\x1b[1;80H\t", 1, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Screen s = DoorScreen();
    AnsiPainter p;
    p.Write(s, c.input);
    EXPECT_EQ(s.Row(), c.row);
    EXPECT_EQ(s.Col(), c.col);
    ExpectStatusRowsIntact(s);
  }
}

TEST(AnsiPainter, SaveAndRestoreIsBroughtIntoANarrowerWindow) {
  Screen s = DoorScreen();
  AnsiPainter p;
  p.Write(s, "\x1b[20;5H\x1b[s");
  // The window shrinks between save and restore, so the saved row 20 is no longer allowed and must
  // come back as 10, while column 5 is kept.
  s.SetWindow(1, 10);
  p.Write(s, "\x1b[u");
  EXPECT_EQ(s.Row(), 10);
  EXPECT_EQ(s.Col(), 5);
}

TEST(AnsiPainter, SgrGivesEachCellItsAttribute) {
  struct Case {
    const char* input;
    uint8_t attr;
  };
  // An attribute is background * 16 + foreground, plus 8 for bold and 0x80 for blink. The PC
  // numbers swap red and blue against ANSI: 31 gives 4 and 34 gives 1. Reverse exchanges the two
  // colours but leaves bold with the foreground, so bold red on blue, 0x1C, becomes 0x49 and not
  // 0xC1. An empty parameter is a 0, which is why "1;31;" ends in a reset, and unknown codes are
  // passed over without losing the 31 before them.
  const Case cases[] = {
      {"", 0x07},
      {"\x1b[30m", 0x00},
      {"\x1b[31m", 0x04},
      {"\x1b[32m", 0x02},
      {"\x1b[33m", 0x06},
      {"\x1b[34m", 0x01},
      {"\x1b[35m", 0x05},
      {"\x1b[36m", 0x03},
      {"\x1b[37m", 0x07},
      {"\x1b[40m", 0x07},
      {"\x1b[41m", 0x47},
      {"\x1b[42m", 0x27},
      {"\x1b[43m", 0x67},
      {"\x1b[44m", 0x17},
      {"\x1b[45m", 0x57},
      {"\x1b[46m", 0x37},
      {"\x1b[47m", 0x77},
      {"\x1b[1;31m", 0x0C},
      {"\x1b[34;43m", 0x61},
      {"\x1b[5;32m", 0x82},
      {"\x1b[7m", 0x70},
      {"\x1b[1;7m", 0x78},
      {"\x1b[1;31;44;7m", 0x49},
      {"\x1b[1;5;7;31m\x1b[0m", 0x07},
      {"\x1b[1;31m\x1b[m", 0x07},
      {"\x1b[1;31;m", 0x07},
      {"\x1b[1;31m\x1b[22m", 0x04},
      {"\x1b[5;31m\x1b[25m", 0x04},
      {"\x1b[7;31m\x1b[27m", 0x04},
      {"\x1b[35;46m\x1b[39m", 0x37},
      {"\x1b[35;46m\x1b[49m", 0x05},
      {"\x1b[31;99;4;38;1000m", 0x04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Screen s = DoorScreen();
    AnsiPainter p;
    // The letter makes the colour visible in a cell; finding it at column 1 with the cursor at 2
    // also shows that no byte of the sequence was painted.
    p.Write(s, std::string(c.input) + "x");
    EXPECT_EQ(s.At(1, 1), (Cell{'x', c.attr}));
    EXPECT_EQ(s.Row(), 1);
    EXPECT_EQ(s.Col(), 2);
    ExpectStatusRowsIntact(s);
  }
}

TEST(AnsiPainter, ColoursLastAcrossWritesUntilReset) {
  Screen s = DoorScreen();
  AnsiPainter p;
  p.Write(s, "\x1b[1;34mA");
  p.Write(s, "B");
  p.Reset();
  p.Write(s, "C");
  // Bold 8 plus blue 1 gives 0x09. B has it without a colour code in its own write; C is back at
  // 0x07 because of Reset.
  EXPECT_EQ(s.At(1, 1), (Cell{'A', 0x09}));
  EXPECT_EQ(s.At(1, 2), (Cell{'B', 0x09}));
  EXPECT_EQ(s.At(1, 3), (Cell{'C', 0x07}));
}

TEST(AnsiPainter, ResetAbandonsAHalfReadSequence) {
  Screen s = DoorScreen();
  AnsiPainter p;
  p.Write(s, "\x1b[3");
  p.Reset();
  // Had the sequence outlived Reset, these bytes would complete colour 31 and only the X would be
  // painted.
  p.Write(s, "1mX");
  EXPECT_EQ(s.RowText(1), "1mX");
}

// The erase sequences blank a range in the painter's colour (red background
// here) and leave every other cell as it was.
TEST(AnsiPainter, EraseBlanksExactlyItsRange) {
  struct Case {
    const char* erase;
    int fromRow, fromCol, toRow, toCol;  // the blanked range, in reading order
    int row, col;                        // the cursor afterwards
  };
  // A range of zeros means that nothing is blanked: J with 3 and K with 5 must be ignored. Only 2J
  // moves the cursor, to the window's top left.
  const Case cases[] = {
      {"\x1b[K", 5, 10, 5, 80, 5, 10},  {"\x1b[0K", 5, 10, 5, 80, 5, 10},
      {"\x1b[1K", 5, 1, 5, 10, 5, 10},  {"\x1b[2K", 5, 1, 5, 80, 5, 10},
      {"\x1b[J", 5, 10, 23, 80, 5, 10}, {"\x1b[0J", 5, 10, 23, 80, 5, 10},
      {"\x1b[1J", 1, 1, 5, 10, 5, 10},  {"\x1b[2J", 1, 1, 23, 80, 1, 1},
      {"\x1b[3J", 0, 0, 0, 0, 5, 10},   {"\x1b[5K", 0, 0, 0, 0, 5, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.erase);
    Screen s = DoorScreen();
    for (int r = 1; r <= 23; ++r) {
      for (int col = 1; col <= 80; ++col) s.Put(r, col, Cell{'x', 0x07});
    }
    AnsiPainter p;
    p.Write(s, std::string("\x1b[5;10H\x1b[41m") + c.erase);
    for (int r = 1; r <= 23; ++r) {
      for (int col = 1; col <= 80; ++col) {
        // Columns stay below 100, so this number grows in reading order: row 5, column 80 is 580
        // and row 6, column 1 is 601. One comparison at each end then covers ranges over several
        // rows.
        const int at = r * 100 + col;
        const bool blank = at >= c.fromRow * 100 + c.fromCol && at <= c.toRow * 100 + c.toCol;
        const Cell want = blank ? Cell{' ', 0x47} : Cell{'x', 0x07};
        // ASSERT leaves the test at the first wrong cell; EXPECT could report up to 23 * 80 = 1840
        // of them for one case.
        ASSERT_EQ(s.At(r, col), want) << "row " << r << " col " << col;
      }
    }
    EXPECT_EQ(s.Row(), c.row);
    EXPECT_EQ(s.Col(), c.col);
    ExpectStatusRowsIntact(s);
  }
}

// The door may leave its cursor on a status row; erasing there still stays
// inside the window.
TEST(AnsiPainter, EraseFromBelowTheWindowLeavesTheStatusRows) {
  Screen s = DoorScreen();
  s.SetCursorRaw(24, 5, false);
  AnsiPainter p;
  // Unclipped, the two K forms would blank text on row 24, and J would take row 25 as well.
  p.Write(s, "\x1b[2K\x1b[K\x1b[0J");
  ExpectStatusRowsIntact(s);
}

TEST(AnsiPainter, ClearHomesToTheTopOfAWindowThatDoesNotStartAtRowOne) {
  Screen s = DoorScreen();
  s.Locate(1, 1);
  s.Print("title");
  s.SetWindow(3, 23);
  AnsiPainter p;
  // The clear homes to row 3, the window's first, so "top" lands there, while "title" on row 1
  // lies outside the window and stays.
  p.Write(s, "\x1b[10;10Hbody\x1b[2Jtop");
  EXPECT_EQ(Rows(s, 1, 4), (std::vector<std::string>{"title", "", "top", ""}));
  ExpectStatusRowsIntact(s);
}

TEST(AnsiPainter, MalformedSequencesEndWithoutSwallowingText) {
  // Forty digits exceed the 32 parameter bytes that the last two cases pin down. The sequence must
  // still be swallowed up to its m, without painting the digits or changing the colour.
  const std::string overlong = "\x1b[" + std::string(40, '1') + "mHello";
  struct Case {
    std::string input;
    std::string row1;
    uint8_t attr;  // of the first cell
  };
  // An unknown final byte or a private marker such as ? makes the sequence void, but the text
  // after it is kept; "?1m" must not turn on bold. CAN and SUB cancel a sequence without a glyph,
  // and ESC begins a new one, so 31 cut off by a whole 32 leaves green, 0x02. Any other control
  // byte ends the sequence and is handled as text, so byte 1 shows up as a glyph before Hello.
  const Case cases[] = {
      {"\x1b[5zHello", "Hello", 0x07},
      {"\x1b[2;3;4~Hello", "Hello", 0x07},
      {"\x1b[?7hHello", "Hello", 0x07},
      {"\x1b[?1mHello", "Hello", 0x07},
      {"\x1b[>5cHello", "Hello", 0x07},
      {"\x1bXHello", "Hello", 0x07},
      {"\x1b\x1b[31mHello", "Hello", 0x04},
      {"\x1b[31\x18Hello", "Hello", 0x07},
      {"\x1b[31\x1aHello", "Hello", 0x07},
      {"\x1b[31\x1b[32mHello", "Hello", 0x02},
      {"\x1b[31\x01Hello", "\x01Hello", 0x07},
      {overlong, "Hello", 0x07},
      {"\x1b[" + std::string(30, '0') + "31mX", "X", 0x04},  // 32 parameter bytes: kept
      {"\x1b[" + std::string(31, '0') + "31mX", "X", 0x07},  // 33: the sequence is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Screen s = DoorScreen();
    AnsiPainter p;
    p.Write(s, c.input);
    EXPECT_EQ(s.RowText(1), c.row1);
    EXPECT_EQ(s.At(1, 1).attr, c.attr);
  }
}

// What `tput sgr0` writes on xterm (ESC ( B) and the screen test pattern
// (ESC # 8): ESC, intermediate bytes, a final byte, and nothing painted.
TEST(AnsiPainter, AnEscapeWithIntermediatesWaitsForItsFinalByteAndPaintsNothing) {
  struct Case {
    const char* name;
    std::string input;
    std::string row1;
  };
  // Where CAN or CR breaks off the sequence, the B is no longer its final byte and is painted as
  // text. After CAN it is written \x42, since a plain B would be read as one more hex digit of
  // \x18.
  const Case cases[] = {
      {"character set", "\x1b(BHello", "Hello"},
      {"line graphics set", "\x1b)0Hello", "Hello"},
      {"screen alignment", "\x1b#8Hello", "Hello"},
      {"two intermediates", "\x1b %GHello", "Hello"},
      {"after a colour reset", "\x1b[0m\x1b(BHello", "Hello"},
      {"split across writes", "\x1b(|BHello", "Hello"},
      {"CAN before the final", "\x1b(\x18\x42Hello", "BHello"},
      {"ESC before the final", "\x1b(\x1b[31mHello", "Hello"},
      {"a control before the final", "\x1b(\rBHello", "BHello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s = DoorScreen();
    AnsiPainter p;
    // A | marks where the input is cut into two writes; it is never written itself.
    const size_t cut = c.input.find('|');
    if (cut == std::string::npos) {
      p.Write(s, c.input);
    } else {
      p.Write(s, c.input.substr(0, cut));
      p.Write(s, c.input.substr(cut + 1));
    }
    EXPECT_EQ(s.RowText(1), c.row1);
    EXPECT_EQ(s.Col(), static_cast<int>(c.row1.size()) + 1);
  }
}

TEST(AnsiPainter, AControlByteEndsASequenceAndIsStillObeyed) {
  Screen s = DoorScreen();
  AnsiPainter p;
  // The CR ends the unfinished sequence and its "12" is not painted, so row 1 stays empty and Hi
  // starts row 2.
  p.Write(s, "\x1b[12\r\nHi");
  EXPECT_EQ(Rows(s, 1, 2), (std::vector<std::string>{"", "Hi"}));
}

TEST(AnsiPainter, OtherControlBytesAreGlyphsAndBelRings) {
  Screen s = DoorScreen();
  AnsiPainter p;
  // The s suffix keeps the whole literal; as a plain C string it would end at the NUL, and neither
  // that byte nor the BEL would be written. Outside a sequence CAN and SUB are glyphs, and 0x9B
  // starts no sequence.
  p.Write(s, "\x01\x7f\xdb\x1c\x18\x1a\x9b\0\a"s);
  const uint8_t expected[] = {0x01, 0x7F, 0xDB, 0x1C, 0x18, 0x1A, 0x9B, 0x00};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.At(1, i + 1).ch, expected[i]) << i;
  EXPECT_EQ(s.Col(), 9) << "BEL paints nothing";
  EXPECT_EQ(s.Bells(), 1);
}

TEST(AnsiPainter, WrapsAfterColumn80AndScrollsOnlyTheWindow) {
  Screen s = DoorScreen();
  AnsiPainter p;
  p.Write(s, std::string(80, 'a'));
  // The wrap waits for the next glyph. The CR LF that follows therefore goes to row 2, not row 3,
  // and b lands there.
  EXPECT_TRUE(s.WrapPending());
  p.Write(s, "\r\nb");  // a full line and its line break make one line, not two
  p.Write(s, "\x1b[23;1H" + std::string(80, 'z'));
  // Filling the last column of row 23 has not scrolled yet, or the z's would be here.
  EXPECT_EQ(s.RowText(22), "");
  // This glyph triggers the waiting wrap: the window scrolls by one, b moves from row 2 to row 1,
  // and c starts the new row 23.
  p.Write(s, "c");
  EXPECT_EQ(s.RowText(1), "b") << "row 1 scrolled away";
  EXPECT_EQ(s.RowText(22), std::string(80, 'z'));
  EXPECT_EQ(s.RowText(23), "c");
  p.Write(s, "\x1b[23;5Hxy\n");
  EXPECT_EQ(s.RowText(22), "c   xy");
  EXPECT_EQ(s.Row(), 23);
  EXPECT_EQ(s.Col(), 7) << "a line feed keeps the column";
  ExpectStatusRowsIntact(s);
}

TEST(AnsiPainter, ScrolledInRowIsBlank) {
  Screen s = DoorScreen();
  AnsiPainter p;
  p.Write(s, "\x1b[23;1Hlast\n");
  EXPECT_EQ(s.RowText(22), "last");
  EXPECT_EQ(s.RowText(23), "");
  // In the colours of the moment, as a terminal erases.
  p.Write(s, "\x1b[0;33;44m\n");
  // 33 is PC colour 6 and 44 is PC colour 1, so the attribute is 0x16; both ends are checked
  // because the whole row must have it.
  EXPECT_EQ(s.At(23, 1).attr, 0x16);
  EXPECT_EQ(s.At(23, 80).attr, 0x16);
}

// Any input, cut anywhere, paints the same as in one piece: the state between
// Write calls is complete.
TEST(AnsiPainter, SplitWritesPaintTheSameAsOneWrite) {
  // Besides ordinary sequences there is an overlong one, one cancelled by CAN and one with an
  // unknown final byte, so the cuts also fall inside those. The literal is broken after \x18
  // because the c of "can" would count as a hex digit.
  const std::string input =
      "\x1b[2J\x1b[1;33;44mTitle\x1b[0m\r\n\x1b[5;10H\x1b[sbox\x1b[u\x1b[2B\x1b[7mrev\x1b[K"
      "\x1b[" +
      std::string(40, '9') +
      "Hafter\x1b[31\x18"
      "can\x1b[99zend\x1b[3D\a";
  Screen whole = DoorScreen();
  AnsiPainter one;
  one.Write(whole, input);
  // Both ends are included, so an empty first write and an empty second write are tried too.
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    SCOPED_TRACE(cut);
    Screen split = DoorScreen();
    AnsiPainter two;
    two.Write(split, std::string_view(input).substr(0, cut));
    two.Write(split, std::string_view(input).substr(cut));
    ASSERT_EQ(split, whole);
    ASSERT_EQ(split.Row(), whole.Row());
    ASSERT_EQ(split.Col(), whole.Col());
    ASSERT_EQ(split.Bells(), whole.Bells());
  }
  Screen bytewise = DoorScreen();
  AnsiPainter three;
  // One byte per write makes the state survive many calls within a single sequence, which a single
  // cut cannot test.
  for (char c : input) three.Write(bytewise, std::string_view(&c, 1));
  EXPECT_EQ(bytewise, whole);
}

TEST(AnsiPainter, RandomBytesKeepTheCursorInTheWindowAndTheStatusRowsIntact) {
  const std::string alphabet =
      "\x1b\x1b\x1b[[[;;0123456789?HfABCDsuJKm\r\n\b\t\a\x18\x1a"
      "x\x01\x7f\x9b\xff ";
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    // The traced seed fixes the byte stream for a given standard library, so a failing case can be
    // run again.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> any(0, 255), len(1, 64);
    Screen s = DoorScreen();
    AnsiPainter p;
    for (int chunk = 0; chunk < 40; ++chunk) {
      std::string bytes;
      for (int i = len(rng); i > 0; --i) {
        // The first draw is below 32 in 32 of 256 cases, so about one byte in eight may have any
        // value. The rest come from an alphabet that repeats ESC, [ and ; to make real sequences
        // frequent.
        bytes += any(rng) < 32 ? static_cast<char>(any(rng)) : alphabet[pick(rng)];
      }
      // The painter lives through all 40 chunks, so a sequence may begin in one and end in the
      // next; the cursor is checked after each.
      p.Write(s, bytes);
      ASSERT_GE(s.Row(), 1);
      ASSERT_LE(s.Row(), 23);
      ASSERT_GE(s.Col(), 1);
      ASSERT_LE(s.Col(), 80);
    }
    ExpectStatusRowsIntact(s);
  }
}

}  // namespace
