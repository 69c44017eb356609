// A caller who types ahead (a bet in one write, a line-mode client's Enter
// behind it, a paste) gets exact output's bytes one for one: the same bytes
// as a caller who types each key only once the door waits for it. Only a
// refused menu key with another refused key behind it is answered short.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"

namespace {

using namespace std::string_literals;

// Everything a whole call sent the caller, who types each of `writes` in
// one write at the door's next wait for an answer.
std::string CallBytes(const std::vector<std::string>& writes) {
  DoorHarness h;
  CopyDisplayFiles(h);
  h.PrepareCaller(true);
  size_t next = 0;
  Answer(h, [&](Prompt prompt) -> std::string {
    if (prompt == Prompt::kOther || next == writes.size()) return "";
    return writes[next++];
  });
  EXPECT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  EXPECT_EQ(h.exitStatus, 0);
  EXPECT_EQ(next, writes.size()) << "the call ended before every key was typed";
  return h.port.sent;
}

// The same keys, each typed alone once the door waits: no key is ahead of
// its answer, so these are the bytes the door writes for them.
std::vector<std::string> OneByOne(const std::vector<std::string>& writes) {
  std::vector<std::string> keys;
  for (const std::string& w : writes) {
    for (const char c : w) keys.emplace_back(1, c);
  }
  return keys;
}

// The menu line's twenty writes as an ANSI caller gets them: "(" and ")"
// in light blue, the key in yellow, the rest of the word in light cyan.
std::string MenuDrawing() {
  struct Piece {
    const char* text;
    int col;
  };
  constexpr Piece kPieces[] = {{"(", 1},  {"B", 2},  {")", 3},  {"et ", 4},
                               {"(", 7},  {"I", 8},  {")", 9},  {"nstructions ", 10},
                               {"(", 22}, {"H", 23}, {")", 24}, {"igh Scores ", 25},
                               {"(", 36}, {"R", 37}, {")", 38}, {"edraw Screen ", 39},
                               {"(", 52}, {"Q", 53}, {")", 54}, {"uit Game: ", 55}};
  std::string bytes;
  for (const Piece& p : kPieces) {
    const std::string_view text = p.text;
    const char* colour = text == "(" || text == ")" ? "\x1b[1;34;40m"
                         : text.size() == 1         ? "\x1b[1;33;40m"
                                                    : "\x1b[1;36;40m";
    bytes += "\x1b[22;" + std::to_string(p.col) + "f" + colour + p.text + '\0';
  }
  return bytes;
}

struct TypeAhead {
  const char* name;
  std::vector<std::string> writes;
};

void PrintTo(const TypeAhead& row, std::ostream* out) { *out << row.name; }

class TypeAheadTest : public ::testing::TestWithParam<TypeAhead> {};

TEST_P(TypeAheadTest, GetsTheBytesOfTheKeysTypedOneByOne) {
  const TypeAhead& row = GetParam();
  const std::string ahead = CallBytes(row.writes);
  const std::string alone = CallBytes(OneByOne(row.writes));
  ASSERT_FALSE(alone.empty());
  // Where they part, if they do, for the failure message.
  size_t same = 0;
  while (same < ahead.size() && same < alone.size() && ahead[same] == alone[same]) ++same;
  EXPECT_EQ(ahead, alone) << "the first difference at byte " << same << " of " << alone.size();
}

INSTANTIATE_TEST_SUITE_P(Writes, TypeAheadTest,
                         ::testing::Values(
                             // A refused key, then the bet, in one write.
                             TypeAhead{"MenuKeyThenBet", {"xb", "10", "q", "n"}},
                             TypeAhead{"BetInOneWrite", {"b", "10", "q", "n"}},
                             // A line-mode telnet client sends the bet with its Enter (CR NUL);
                             // the Enter waits through the hand and is refused at the next menu.
                             TypeAhead{"LineModeBet", {"b", "10\r\0"s, "q", "n"}},
                             // A paste: a bet refused for the minimum, then a good one.
                             TypeAhead{"PastedBets", {"b5\r10", "q", "n"}},
                             TypeAhead{"PastedHandAndQuit", {"b10qn"}}),
                         [](const auto& run) { return std::string(run.param.name); });

// Two refused keys in one write: the first one's menu would be overtaken by
// the second's, so it gets only the cursor and colour the menu's drawing
// leaves; the second, with the bet behind it, gets the whole menu. Nothing
// else differs from the keys typed one by one.
TEST(TypeAhead, ARefusedKeyBehindARefusedKeyIsAnsweredWithoutTheMenu) {
  const std::vector<std::string> writes = {"x\rb", "10", "q", "n"};
  const std::string ahead = CallBytes(writes);
  std::string expected = CallBytes(OneByOne(writes));
  const std::string echo = "\x1b[22;65f\x1b[1;32;40mx"s + '\0';
  const size_t x = expected.find(echo);
  ASSERT_NE(x, std::string::npos);
  const size_t menu = expected.find(MenuDrawing(), x);
  ASSERT_NE(menu, std::string::npos) << "no menu drawn after the x";
  // The menu after the Enter, which the bet follows, is drawn whole.
  ASSERT_NE(expected.find(MenuDrawing(), menu + 1), std::string::npos);
  expected.replace(menu, MenuDrawing().size(), "\x1b[22;65f\x1b[1;36;40m"s + '\0');
  EXPECT_EQ(ahead, expected);
}

// The same two keys with a sysop's key served while the door takes them
// (F3, the printer toggle): an event's handler may draw on the caller's
// screen, so the menu after the first key is drawn whole as well.
TEST(TypeAhead, AnEventServedSinceTheMenuWasDrawnHasTheMenuDrawnAgain) {
  DoorHarness h;
  CopyDisplayFiles(h);
  h.PrepareCaller(true);
  int menus = 0;
  Answer(h, [&](Prompt prompt) -> std::string {
    if (prompt != Prompt::kMenu) return prompt == Prompt::kTopTenOffer ? "n" : "";
    if (++menus == 1) {
      h.console.Press(term::kF3);
      return "x\r";
    }
    return "q";
  });
  ASSERT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  const size_t x = h.port.sent.find("\x1b[22;65f\x1b[1;32;40mx"s + '\0');
  ASSERT_NE(x, std::string::npos);
  const size_t first = h.port.sent.find(MenuDrawing(), x);
  ASSERT_NE(first, std::string::npos) << "the menu after the x was not drawn";
  EXPECT_NE(h.port.sent.find(MenuDrawing(), first + 1), std::string::npos);
}

}  // namespace
