/*
 * Sends messages, screens, keys and node details through the console's wire format and compares
 * what comes out with what went in; damaged input must be refused. Encode frames a message and
 * Reader cuts the stream back into messages. The screen test holds the door's screen, a mirror
 * rebuilt from payloads, and a copy of the last screen sent, from which the next payload is worked
 * out. That copy has to follow each applied payload, or the mirror drifts.
 */
#include "console/console_wire.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using wire::Message;
using wire::Type;

TEST(ConsoleWire, MessagesSurviveAnySplitOfTheStream) {
  // The keys payload holds zero bytes, so it needs the explicit length. The empty payload and the
  // one of 3000 bytes cover a header with nothing after it and a message spread over several
  // chunks.
  const std::vector<Message> sent = {{Type::kAttach, "/dev/pts/3"},
                                     {Type::kKeys, std::string("\0\x48\0", 3)},
                                     {Type::kDetach, ""},
                                     {Type::kScreen, std::string(3000, 'x')},
                                     {Type::kBye, "The door has ended."}};
  std::string stream;
  for (const Message& m : sent) stream += wire::Encode(m.type, m.payload);
  // Chunks of 3, 4 and 5 bytes end just before, on and just after the end of a four-byte header;
  // the last size hands over the whole stream in one Feed.
  for (const size_t chunk :
       {size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{1000}, stream.size()}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    wire::Reader reader;
    std::vector<Message> got;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(at, chunk)));
      Message m;
      while (reader.Next(m)) got.push_back(m);
    }
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].type, sent[i].type) << i;
      EXPECT_EQ(got[i].payload, sent[i].payload) << i;
    }
  }
}

TEST(ConsoleWire, ABrokenStreamIsRefusedAtOnceAndForGood) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Four bytes are enough to refuse a message: the three after the S make 65537 read from either
  // end, and no payload has to arrive first.
  const Case cases[] = {
      {"unknown type", std::string("?\0\0\0", 4)},
      {"payload longer than any message", std::string("S\x01\x00\x01", 4)},
      {"bad header after a good message",
       wire::Encode(Type::kDetach) + std::string("\x01\0\0\0", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::Reader reader;
    EXPECT_FALSE(reader.Feed(c.bytes));
    EXPECT_TRUE(reader.Broken());
    Message m;
    EXPECT_FALSE(reader.Next(m)) << "not even the good message before the fault";
    // A sound message fed later changes nothing: past a bad header the start of the next message
    // can't be known.
    EXPECT_FALSE(reader.Feed(wire::Encode(Type::kDetach)));
    EXPECT_FALSE(reader.Next(m));
  }
}

// The bell count is left out, because the mirror's count adds up over the updates and is checked
// as a difference.
void ExpectSameScreen(const Screen& got, const Screen& want) {
  EXPECT_TRUE(got == want);
  EXPECT_EQ(got.Row(), want.Row());
  EXPECT_EQ(got.Col(), want.Col());
  EXPECT_EQ(got.CursorVisible(), want.CursorVisible());
  EXPECT_EQ(got.WrapPending(), want.WrapPending());
}

TEST(ConsoleWire, ScreenUpdatesRebuildTheScreenOnTheOtherSide) {
  std::mt19937 random(7);
  Screen door;
  Screen mirror;
  Screen sent;
  mirror.Put(10, 10, Cell{'#', 0x4E});  // the other side starts from nothing known
  // With no earlier screen to compare against, the payload has to cover blank cells too, or the #
  // would stay.
  ASSERT_TRUE(wire::ApplyScreen(wire::EncodeScreen(nullptr, door, 0), mirror));
  ExpectSameScreen(mirror, door);
  sent = door;
  for (int round = 0; round < 200; ++round) {
    door.SetColors(static_cast<int>(random() % 32), static_cast<int>(random() % 8));
    door.Print(std::string(1 + random() % 90, static_cast<char>(random() % 256)));
    door.ShowCursor(random() % 5 != 0);
    const int bells = static_cast<int>(random() % 3);
    const std::string payload = wire::EncodeScreen(&sent, door, bells);
    const int before = mirror.Bells();
    ASSERT_TRUE(wire::ApplyScreen(payload, mirror)) << round;
    ExpectSameScreen(mirror, door);
    EXPECT_EQ(mirror.Bells() - before, bells);
    sent = door;
  }
  // Nothing changed: only the cursor goes over the wire.
  EXPECT_EQ(wire::EncodeScreen(&sent, door, 0).size(), 4u);
}

TEST(ConsoleWire, MalformedScreenPayloadsChangeNothing) {
  // Builds one run: row, column, count, then that many pairs of character and attribute. run(1,
  // 79, 3) would reach column 81, and cutting run(1, 1, 4) from 11 bytes to 8 leaves two and a
  // half pairs.
  const auto run = [](int row, int col, int count) {
    std::string p;
    p += static_cast<char>(row), p += static_cast<char>(col), p += static_cast<char>(count);
    for (int i = 0; i < count; ++i) p += "A\x07";
    return p;
  };
  const std::string cursor("\x05\x05\x01\x00", 4);
  struct Case {
    const char* name;
    std::string payload;
  };
  const Case cases[] = {
      {"shorter than its header", std::string("\x05\x05\x01", 3)},
      {"cursor on row 0", std::string("\x00\x05\x01\x00", 4)},
      {"cursor on row 26", std::string("\x1a\x05\x01\x00", 4)},
      {"cursor in column 81", std::string("\x05\x51\x01\x00", 4)},
      {"a run on row 26", cursor + run(26, 1, 1)},
      {"a run past column 80", cursor + run(1, 79, 3)},
      {"an empty run", cursor + run(1, 1, 0)},
      {"a run cut short", cursor + run(1, 1, 4).substr(0, 8)},
      {"a good run, then a broken one", cursor + run(2, 1, 2) + run(0, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen mirror;
    // The last case's good run starts on this very cell, so writing runs before all are checked
    // would turn the z into an A.
    mirror.Put(2, 1, Cell{'z', 0x1F});
    const Screen before = mirror;
    EXPECT_FALSE(wire::ApplyScreen(c.payload, mirror));
    ExpectSameScreen(mirror, before);
  }
}

TEST(ConsoleWire, KeysAndListingsRoundTripAndRefuseDamage) {
  const std::vector<PcKey> keys = {{'a', 30, 0}, {0, scan::kUp, 0}, {0, 45, kShiftAlt}};
  std::vector<PcKey> got;
  ASSERT_TRUE(wire::DecodeKeys(wire::EncodeKeys(keys), got));
  EXPECT_EQ(got, keys);
  EXPECT_FALSE(wire::DecodeKeys("abcd", got)) << "not whole keys";

  // The escape sequence, the high byte and the negative number must come back unchanged.
  const wire::Info info{3, std::string("JO\x1b[2JHN \x82", 10), -5, "/srv/door",
                        "/srv/door/NODE3.CFG"};
  wire::Info back;
  ASSERT_TRUE(wire::DecodeInfo(wire::EncodeInfo(info), back));
  EXPECT_EQ(back, info);
  const std::string whole = wire::EncodeInfo(info);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    EXPECT_FALSE(wire::DecodeInfo(whole.substr(0, cut), back)) << "cut at " << cut;
  }
  EXPECT_FALSE(wire::DecodeInfo(whole + "x", back)) << "trailing bytes";
  std::string notNumber = whole;
  notNumber[2] = 'x';  // the node's one digit
  EXPECT_FALSE(wire::DecodeInfo(notNumber, back));
}

}  // namespace
