// The built door on a pseudo-terminal as COM1, played by a caller who reads
// the screen the door paints, the way a caller's terminal shows it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "state/convert.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

namespace {

// The caller's screen as soon as `ready` holds for it, within the timeout.
template <typename Ready>
bool WaitForScreen(PtyDoor& run, Ready ready, Screen& screen, double timeoutSeconds = 20) {
  return run.WaitUntil(
      [&] {
        // Each check repaints from everything received so far, and the result stays in the
        // caller's `screen`, so after a wait that timed out the failure message can still print
        // what the last check saw.
        screen = PaintCallerScreen(run.received());
        return ready(screen);
      },
      timeoutSeconds);
}

// Rows count from 1, as a terminal's do, and the text may stand anywhere in the row.
bool RowHas(const Screen& screen, int row, const std::string& text) {
  return screen.RowText(row).find(text) != std::string::npos;
}

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.RowText(row) + "\n";
  return text;
}

// Keyed by the words the door paints on a card; the ace ranks highest, at 14.
const std::map<std::string, int> kValues = {
    {"2", 2}, {"3", 3},   {"4", 4},     {"5", 5},      {"6", 6},     {"7", 7},   {"8", 8},
    {"9", 9}, {"10", 10}, {"Jack", 11}, {"Queen", 12}, {"King", 13}, {"Ace", 14}};

}  // namespace

TEST(EndToEndGame, ACallerPlaysHandsQuitsAndLooksAtTheList) {
  ScratchDir files;  // only for its scratch directory and fixtures
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  PtyDoor run(PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS"))));
  const std::string menu = "(B)et (I)nstructions (H)igh Scores (R)edraw Screen (Q)uit Game:";

  Screen screen;
  for (int hand = 1; hand <= 3; ++hand) {
    SCOPED_TRACE("hand " + std::to_string(hand));
    // The received bytes keep each prompt ever sent, while the screen may still show the last
    // hand's menu. Counting prompts tells them apart: hand 2 starts only after the second one.
    const size_t menus = static_cast<size_t>(hand);
    ASSERT_TRUE(WaitForScreen(
        run,
        [&](const Screen& s) {
          return Occurrences(run.received(), "uit Game: ") >= menus && RowHas(s, 22, menu);
        },
        screen))
        << ScreenText(screen);
    ASSERT_EQ(TextAt(screen, 2, 32, 8), "Computer");
    // A low card of the computer's is worth a bigger bet.
    const std::string card = Trim(TextAt(screen, 4, 31, 5));
    // Checked before the lookup below, since at() would throw on an unknown word and the screen
    // would not be printed.
    ASSERT_EQ(kValues.count(card), 1u) << ScreenText(screen);
    run.Send("b");
    ASSERT_TRUE(WaitForScreen(
        run, [](const Screen& s) { return RowHas(s, 20, "Amount of Wager:"); }, screen));
    // An 8 still gets 50, a 9 gets 10. No Enter follows the two digits.
    run.Send(kValues.at(card) <= 8 ? "50" : "10");
    ASSERT_TRUE(WaitForScreen(
        run,
        [&](const Screen& s) { return RowHas(s, 18, "Hands Played: " + std::to_string(hand)); },
        screen))
        << ScreenText(screen);
  }
  ASSERT_TRUE(WaitForScreen(
      run,
      [&](const Screen& s) {
        // One menu before the first hand and one after each of the three make four, so the cash
        // below is read after the last hand.
        return Occurrences(run.received(), "uit Game: ") >= 4 && RowHas(s, 22, menu);
      },
      screen));
  const std::string cash = Trim(TextAt(screen, 19, 68, 10));
  // An empty text here would let the later comparisons match a blank score column.
  ASSERT_FALSE(cash.empty());

  run.Send("q");
  ASSERT_TRUE(WaitForScreen(
      run,
      [](const Screen& s) {
        return RowHas(s, 11, "Would you like to see the Top Ten List? [Y/n] >");
      },
      screen))
      << ScreenText(screen);
  run.Send("y");
  ASSERT_TRUE(WaitForScreen(
      run, [](const Screen& s) { return RowHas(s, 23, "Press <ENTER> to Continue"); }, screen))
      << ScreenText(screen);
  EXPECT_TRUE(RowHas(screen, 1, "Zelk Vondo Top Ten Scores")) << ScreenText(screen);
  const std::string first = screen.RowText(4);
  EXPECT_NE(first.find(" 1. JOHN SMITH"), std::string::npos) << first;
  EXPECT_EQ(Trim(first.substr(59)), cash) << first;

  run.Send("\r");
  ASSERT_EQ(run.WaitExit(15), 0);
  // `screen` still holds the list from the last wait; the farewell comes after the Enter, so it
  // needs a fresh paint.
  screen = PaintCallerScreen(run.received());
  const std::string shown = ScreenText(screen);
  EXPECT_NE(shown.find("Thank you for using Zelk Vondo"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Please wait while Test Board reloads."), std::string::npos) << shown;

  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[0], "COM1:");
  EXPECT_EQ(back[9], "JOHN SMITH");
  // The minutes left: the play may or may not use one up.
  EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];

  const std::vector<std::string> list = CrLfLines(files.ReadFile("ZELKVON.BUL"));
  // The bulletin's name, then ten entries.
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list[0], "ZELKVON.BLT");
  EXPECT_EQ(list[1], " " + cash + " ,JOHN SMITH");
  const std::vector<std::string> plain = CrLfLines(files.ReadFile("ZELKVON.BLT"));
  ASSERT_EQ(plain.size(), 14u);
  // Index 3 is the fourth line, the same as row 4 on the caller's screen.
  EXPECT_EQ(plain[3], first);
  const std::string colour = files.ReadFile("ZELKVONG.BLT");
  EXPECT_EQ(CrLfLines(colour).size(), 14u);
  // The colour file indents with a cursor move, 11 columns right, instead of blanks, so its raw
  // bytes are searched rather than compared with the painted row.
  EXPECT_NE(colour.find("\x1b[1;31;40m\x1b[11C 1. JOHN SMITH"), std::string::npos);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR"));
}
