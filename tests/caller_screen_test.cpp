#include "term/caller_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "term/utf8.h"
#include "tests/support/caller_terminal.h"

namespace {

constexpr std::string_view kQuery = "\x1b[6n";

// One caller's terminal (libvterm) fed the exact bytes, another fed what
// the diff stage sends, both as a UTF-8 caller gets them; after every flush
// both must show the same cells, cursor and bells, and each cursor query
// must reach them with the cursor in the same place. Colours the bytes
// leave to the terminal (SGR 39 and 49) are a dark theme's on both.
class Differential {
 public:
  Differential() {
    exact_.AssumeDarkTheme();
    caller_.AssumeDarkTheme();
  }

  void Write(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const size_t q = bytes.find(kQuery, at);
      const size_t end = q == std::string::npos ? bytes.size() : q + kQuery.size();
      Feed(exact_, exactEncoder_, std::string_view(bytes).substr(at, end - at));
      if (q != std::string::npos) exactQueries_.push_back({exact_.Row(), exact_.Col()});
      at = end;
    }
    Send(diff_.Draw(bytes));
  }

  void Wait(const std::string& where) {
    Send(diff_.Flush());
    ASSERT_EQ(Differences(exact_.View(), caller_.View()), "") << where;
    ASSERT_EQ(exactQueries_, diffQueries_) << where;
  }

  size_t sent = 0;

 private:
  static void Feed(CallerTerminal& terminal, Utf8Encoder& encoder, std::string_view bytes) {
    std::string utf8;
    encoder.Append(bytes, utf8);
    terminal.Feed(utf8);
  }

  void Send(const std::string& out) {
    sent += out.size();
    for (size_t at = 0; at < out.size();) {
      const size_t q = out.find(kQuery, at);
      const size_t end = q == std::string::npos ? out.size() : q + kQuery.size();
      Feed(caller_, callerEncoder_, std::string_view(out).substr(at, end - at));
      if (q != std::string::npos) diffQueries_.push_back({caller_.Row(), caller_.Col()});
      at = end;
    }
  }

  CallerTerminal exact_{CallerSet::kUtf8};
  CallerTerminal caller_{CallerSet::kUtf8};
  Utf8Encoder exactEncoder_;
  Utf8Encoder callerEncoder_;
  CallerScreen diff_;
  std::vector<std::pair<int, int>> exactQueries_;
  std::vector<std::pair<int, int>> diffQueries_;
};

// Pieces of what a door sends: its positioned colour writes, erases,
// relative moves, saved cursors, scrolling line ends, bells, queries and
// text of any byte. Not in the text: ESC (sequences come as pieces), TAB
// and FF, which the PC's console and xterm read differently, and a bare LF,
// which libvterm's last row takes as leaving a wrap pending. No saved
// cursor either: libvterm takes CSI s for setting margins.
std::string RandomPiece(std::mt19937& rng) {
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static constexpr std::string_view kFixed[] = {"\x1b[2J\x1b[H",
                                                "\x1b[J",
                                                "\x1b[1J",
                                                "\x1b[K",
                                                "\x1b[1K",
                                                "\x1b[2K",
                                                "\x1b[0m",
                                                "\x1b[m",
                                                "\x1b[7m",
                                                "\x1b[27m",
                                                "\x1b[22m",
                                                "\x1b[25m",
                                                "\x1b[39m",
                                                "\x1b[49m",
                                                "\r\n",
                                                "\r",
                                                "\n",
                                                "\b",
                                                "\a",
                                                "\x1b(B",
                                                "\x1b[6n",
                                                std::string_view("\0", 1)};
  switch (pick(0, 7)) {
    case 0:
      return "\x1b[" + std::to_string(pick(1, 26)) + ";" + std::to_string(pick(1, 81)) +
             (pick(0, 1) ? "f" : "H");
    case 1:
      return "\x1b[" + std::to_string(pick(0, 5)) + ";3" + std::to_string(pick(0, 7)) + ";4" +
             std::to_string(pick(0, 7)) + "m";
    case 2: return "\x1b[" + std::to_string(pick(1, 30)) + "ABCD"[pick(0, 3)];
    case 3: {
      return std::string(kFixed[pick(0, static_cast<int>(std::size(kFixed)) - 1)]);
    }
    case 4: {  // a line end at the bottom scrolls
      return "\x1b[25;" + std::to_string(pick(1, 80)) + "fscroll\r\n";
    }
    default: {
      std::string text;
      const int n = pick(0, 40);
      for (int i = 0; i < n; ++i) {
        const int kind = pick(0, 9);
        int b = kind == 0 ? pick(1, 31) : kind < 3 ? pick(128, 255) : pick(32, 127);
        if (b == '\t' || b == '\n' || b == '\f' || b == 0x1B) b = '.';
        text.push_back(static_cast<char>(b));
      }
      return text;
    }
  }
}

TEST(CallerScreen, RandomDoorOutputLeavesTheCallerWithTheExactScreenAtEveryWait) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Differential run;
    for (int step = 0; step < 300; ++step) {
      std::string bytes;
      const int pieces = std::uniform_int_distribution<int>(1, 6)(rng);
      for (int i = 0; i < pieces; ++i) bytes += RandomPiece(rng);
      run.Write(bytes);
      if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        run.Wait("seed " + std::to_string(seed) + " step " + std::to_string(step));
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    run.Wait("seed " + std::to_string(seed) + " end");
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(CallerScreen, ASequenceSplitAcrossWritesIsDrawnAsOne) {
  Differential run;
  run.Write("\x1b[1;3");
  run.Write("1;44m\x1b[10;");
  run.Write("20fred on blue");
  run.Wait("split");
}

// The door's game menu line: twenty positioned writes, each followed by NUL.
std::string MenuLine() {
  struct Piece {
    const char* text;
    const char* colour;
    int col;
  };
  static const Piece kMenu[] = {
      {"(", "1;34", 1},  {"B", "1;33", 2},  {")", "1;34", 3},  {"et ", "1;36", 4},
      {"(", "1;34", 7},  {"I", "1;33", 8},  {")", "1;34", 9},  {"nstructions ", "1;36", 10},
      {"(", "1;34", 22}, {"H", "1;33", 23}, {")", "1;34", 24}, {"igh Scores ", "1;36", 25},
      {"(", "1;34", 36}, {"R", "1;33", 37}, {")", "1;34", 38}, {"edraw Screen ", "1;36", 39},
      {"(", "1;34", 52}, {"Q", "1;33", 53}, {")", "1;34", 54}, {"uit Game: ", "1;36", 55}};
  std::string bytes;
  for (const Piece& p : kMenu) {
    bytes += "\x1b[22;" + std::to_string(p.col) + "f\x1b[" + p.colour + ";40m" + p.text + '\0';
  }
  return bytes;
}

TEST(CallerScreen, RedrawingWhatTheCallerHasSendsAtMostACursorMove) {
  CallerScreen diff;
  diff.Draw("\x1b[1;37;40m\x1b[2J");
  diff.Draw(MenuLine());
  const std::string first = diff.Flush();
  EXPECT_GT(first.size(), 64u);
  diff.Draw("\x1b[10;10f\x1b[1;32;40mB");  // an echo elsewhere, then the menu again
  diff.Flush();
  diff.Draw(MenuLine());
  const std::string again = diff.Flush();
  EXPECT_LE(again.size(), 8u) << again;
  EXPECT_EQ(again.find_first_not_of("\x1b[;0123456789H"), std::string::npos) << again;
}

TEST(CallerScreen, BellsAndQueriesGoOutAtOnceAfterTheDrawingBeforeThem) {
  CallerScreen diff;
  const std::string out = diff.Draw("\x1b[1;31;40m\x1b[5;1fTimeout\a\x1b[6n\x1b[6;1fafter");
  const size_t text = out.find("Timeout");
  const size_t bell = out.find('\a');
  const size_t query = out.find(kQuery);
  ASSERT_NE(text, std::string::npos) << out;
  EXPECT_LT(text, bell);
  EXPECT_EQ(bell + 1, query);
  EXPECT_EQ(out.find("after"), std::string::npos) << "drawing after the query waits for the flush";
  EXPECT_NE(diff.Flush().find("after"), std::string::npos);
}

TEST(CallerScreen, PlainBytesGoOutUnchangedAndLeaveNothingOwed) {
  CallerScreen diff;
  const std::string plain = std::string("\fWelcome\r\n", 10) + std::string("\0", 1);
  EXPECT_EQ(diff.Pass(plain), plain);
  EXPECT_EQ(diff.Flush(), "");
}

TEST(CallerScreen, AfterPlainBytesTheNextDrawingStartsFromAClearedScreen) {
  Differential run;
  run.Write("\x1b[1;33;40m\x1b[3;3fold");
  run.Wait("before");
  CallerScreen diff;
  diff.Draw("\x1b[3;3fold");
  diff.Flush();
  diff.Pass("plain text the caller's terminal drew itself\r\n");
  diff.Draw("\x1b[3;3fnew");
  EXPECT_NE(diff.Flush().find("\x1b[2J"), std::string::npos);
}

}  // namespace
