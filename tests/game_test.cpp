// The whole game in-process: a scripted caller on the test doubles plays
// from start-up to the two endings, through the wager refusals, the deck
// changes and the menu screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/text.h"

namespace {

int Value(int card) { return game::table.cardValue[card]; }

// What a hand did, noted at the wager prompt, where both cards are known.
struct Hand {
  int player;
  int computer;
  int16_t drawPos;
};

// The standard caller on COM1 with ANSI graphics, the door's display files
// beside it.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyDisplayFiles(h);
    h.PrepareCaller(true);
  }
  bool Play() { return h.RunDoor(h.Path("ZELKVON.CFG")); }
  // The caller's terminal now.
  Screen CallerScreen() const { return PaintCallerScreen(h.port.sent); }

  DoorHarness h;
};

// A bet of `bet` won or lost by these cards.
double Settled(double cash, const Hand& hand, double bet) {
  if (Value(hand.player) > Value(hand.computer)) return cash + bet;
  if (Value(hand.player) < Value(hand.computer)) return cash - bet;
  return cash;
}

}  // namespace

TEST_F(GameTest, WholeCallFromStartUpToTheQuitEnding) {
  h.port.answerCursorQuery = true;
  std::vector<Hand> hands;
  Screen atLastMenu;
  Answer(h, [&](Prompt prompt) -> std::string {
    switch (prompt) {
      case Prompt::kMenu:
        if (hands.size() < 3) return "b";
        atLastMenu = CallerScreen();
        return "q";
      case Prompt::kWager:
        hands.push_back({game::table.playerCard, game::table.computerCard, game::table.drawPos});
        return "20";
      case Prompt::kTopTenOffer: return "y";
      case Prompt::kPressEnter: return "\r";
      default: return "";
    }
  });
  ASSERT_TRUE(Play());

  double cash = 200;
  int wins = 0, losses = 0, ties = 0;
  for (const Hand& hand : hands) {
    wins += Value(hand.player) > Value(hand.computer);
    losses += Value(hand.player) < Value(hand.computer);
    ties += Value(hand.player) == Value(hand.computer);
    cash = Settled(cash, hand, 20);
    EXPECT_NE(hand.player, hand.computer);
  }
  EXPECT_EQ(game::table.cash, cash);
  EXPECT_EQ(game::table.score, cash);
  EXPECT_EQ(game::table.handsPlayed, 3);
  EXPECT_EQ(game::table.wins, wins);
  EXPECT_EQ(game::table.losses, losses);
  EXPECT_EQ(game::table.ties, ties);

  // The panel the caller saw before quitting.
  EXPECT_EQ(TextAt(atLastMenu, 15, 63, 7), "Wins: " + NumText(wins).substr(1, 1));
  EXPECT_EQ(TextAt(atLastMenu, 18, 55, 15), "Hands Played: 3");
  EXPECT_EQ(TextAt(atLastMenu, 19, 59, 9 + static_cast<int>(NumText(cash).size())),
            "Winnings:" + NumText(cash));

  // The cash went to the score list, and the caller looked at the list.
  const std::vector<std::string> list = CrLfLines(h.ReadFile("ZELKVON.BUL"));
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list[1], NumText(cash) + " ,JOHN SMITH");
  EXPECT_TRUE(h.Exists("ZELKVON.BLT"));
  EXPECT_TRUE(h.Exists("ZELKVONG.BLT"));
  const size_t offer = h.port.sent.find("Would you like to see the Top Ten List?");
  ASSERT_NE(offer, std::string::npos);
  EXPECT_NE(h.port.sent.find("JOHN SMITH", offer), std::string::npos);

  // The farewell, and the drop file back for the board.
  EXPECT_NE(h.port.sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(h.port.closes, 1);
  const std::vector<std::string> back = CrLfLines(h.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[0], "COM1:");
  EXPECT_EQ(back[9], "JOHN SMITH");
  EXPECT_EQ(back[18], "60");
  EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
}

TEST_F(GameTest, QuittingAtTheFirstMenuReports200) {
  h.Caller("q").Caller("n");
  ASSERT_TRUE(Play());
  EXPECT_EQ(CrLfLines(h.ReadFile("ZELKVON.BUL"))[1], " 200 ,JOHN SMITH");
  EXPECT_EQ(game::table.handsPlayed, 0);
}

// A fresh door for every row.
TEST(Game, WagerRefusals) {
  constexpr const char* kTooMuch = "You don't have that much cash!";
  constexpr const char* kTooLittle = "You have to bet at least $10.00";
  struct Case {
    const char* name;
    double cash;
    std::vector<std::string> typed;  // one step each; "" is the answer's time-out
    const char* refusal;
  };
  const Case cases[] = {
      {"over the cash", 50, {"60"}, kTooMuch},  {"one over the cash of 10", 10, {"11"}, kTooMuch},
      {"under 10", 200, {"9\r"}, kTooLittle},   {"negative", 200, {"-5"}, kTooLittle},
      {"letters", 200, {"x1"}, kTooLittle},     {"a digit, then a letter", 200, {"1x"}, kTooLittle},
      {"ENTER alone", 200, {"\r"}, kTooLittle}, {"the answer's time-out", 200, {""}, kTooLittle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness run;
    CopyDisplayFiles(run);
    run.PrepareCaller(true);
    Hand hand{};
    run.Then([&] { game::table.cash = c.cash; }).Caller("b");
    for (const std::string& typed : c.typed) {
      if (typed.empty()) {
        // A sysop key half-way keeps the caller from the idle time-out, so
        // the answer's own 120 seconds run out first.
        run.Advance(60).Sysop(term::kF1).Advance(60.5);
      } else {
        run.Caller(typed);
      }
    }
    run.Then([&] {
         hand = {game::table.playerCard, game::table.computerCard, game::table.drawPos};
       })
        .Caller("10")
        .Caller("q")
        .Caller("n");
    ASSERT_TRUE(run.RunDoor(run.Path("ZELKVON.CFG")));

    const std::string& sent = run.port.sent;
    const std::string other = c.refusal == kTooMuch ? kTooLittle : kTooMuch;
    EXPECT_EQ(Occurrences(sent, std::string(c.refusal) + "\a"), 1u);
    EXPECT_EQ(Occurrences(sent, other), 0u);
    // Rung again with the message's removal, and the prompt shown anew.
    const size_t blanks = c.refusal == kTooMuch ? 31 : 33;
    EXPECT_EQ(Occurrences(sent, std::string(blanks, ' ') + "\a"), 1u);
    EXPECT_EQ(Occurrences(sent, "Amount of Wager:"), 2u);
    // Only the bet of 10 counted.
    EXPECT_EQ(game::table.bet, 10);
    EXPECT_EQ(game::table.cash, Settled(c.cash, hand, 10));
  }
}

TEST_F(GameTest, ARunOfHandsToTheOutOfMoneyEnding) {
  // The caller peeks at both cards and bets nearly everything on each hand
  // he will lose, the least on the others.
  std::vector<double> cashAtEachWager;
  Answer(h, [&](Prompt prompt) -> std::string {
    switch (prompt) {
      case Prompt::kMenu: return "b";
      case Prompt::kWager: {
        cashAtEachWager.push_back(game::table.cash);
        const bool losing = Value(game::table.playerCard) < Value(game::table.computerCard);
        if (!losing) return "10";
        // All but one, so that something is left to report.
        const double most = std::min(99.0, game::table.cash - 1);
        const std::string amount = NumPlain(most >= 10 ? most : game::table.cash);
        return amount.size() < 2 ? amount + "\r" : amount;
      }
      case Prompt::kTopTenOffer: return "n";
      default: return "";
    }
  });
  ASSERT_TRUE(Play());

  EXPECT_LE(game::table.cash, 9);
  EXPECT_GT(game::table.cash, 0);
  EXPECT_EQ(game::table.score, game::table.cash);
  ASSERT_FALSE(cashAtEachWager.empty());
  EXPECT_GE(cashAtEachWager.back(), 10);  // the last hand still had a bet
  EXPECT_EQ(game::table.handsPlayed, static_cast<int16_t>(cashAtEachWager.size()));
  ASSERT_LT(game::table.handsPlayed, 25);
  // No card was drawn for the hand that failed the cash test.
  EXPECT_EQ(game::table.drawPos, 2 * game::table.handsPlayed + 1);

  const std::string& sent = h.port.sent;
  const size_t haha = sent.rfind("Ha Ha");
  const size_t noCash = sent.rfind("No Cash");
  const size_t offer = sent.rfind("Would you like to see the Top Ten List?");
  ASSERT_NE(haha, std::string::npos);
  ASSERT_NE(noCash, std::string::npos);
  EXPECT_LT(haha, noCash);
  EXPECT_LT(noCash, offer);
  EXPECT_LT(sent.rfind("uit Game: "), haha);
  EXPECT_EQ(CrLfLines(h.ReadFile("ZELKVON.BUL"))[1], NumText(game::table.cash) + " ,JOHN SMITH");
  EXPECT_NE(sent.find("Thank you for using", offer), std::string::npos);
}

TEST_F(GameTest, DeckStartsAgainAfterHand25AndIsRefilledPastHand51) {
  constexpr size_t kHands = 60;
  std::vector<Hand> hands;
  Answer(h, [&](Prompt prompt) -> std::string {
    switch (prompt) {
      case Prompt::kMenu: return hands.size() < kHands ? "b" : "q";
      case Prompt::kWager:
        hands.push_back({game::table.playerCard, game::table.computerCard, game::table.drawPos});
        // Keep the cash up: the most on a win, the least otherwise.
        return Value(game::table.playerCard) > Value(game::table.computerCard)
                   ? NumPlain(std::min(99.0, game::table.cash))
                   : "10";
      case Prompt::kTopTenOffer: return "n";
      default: return "";
    }
  });
  ASSERT_TRUE(Play());
  ASSERT_EQ(hands.size(), kHands);
  EXPECT_EQ(game::table.handsPlayed, static_cast<int16_t>(kHands));

  // The cards of hands [first, last], all different from each other.
  auto distinct = [&](size_t first, size_t last) {
    std::set<int> cards;
    for (size_t i = first; i <= last; ++i) {
      cards.insert(hands[i - 1].player);
      cards.insert(hands[i - 1].computer);
    }
    return cards.size();
  };
  EXPECT_EQ(distinct(1, 25), 50u);   // the first deck
  EXPECT_EQ(distinct(26, 51), 52u);  // the second deck, dealt to its last card
  EXPECT_EQ(distinct(52, 60), 18u);  // a third deck rather than no card at all
  for (size_t i : {1u, 26u, 52u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hands[i - 1].drawPos, 3);  // two cards dealt from a fresh deck
  }
  EXPECT_EQ(hands[50].drawPos, 53);  // hand 51 took the last two slots
  for (const Hand& hand : hands) {
    EXPECT_GE(std::min(hand.player, hand.computer), 1);
    EXPECT_LE(std::max(hand.player, hand.computer), 52);
  }
}

// A fresh door for every row.
TEST(Game, MenuKeysInEitherCase) {
  struct Case {
    const char* key;
    const char* shows;  // what follows the menu before the next prompt
  };
  const Case cases[] = {
      {"b", "Amount of Wager:"},
      {"B", "Amount of Wager:"},
      {"i", "HOW TO PLAY"},
      {"I", "HOW TO PLAY"},
      {"h", "Top Ten Scores"},
      {"H", "Top Ten Scores"},
      {"r", "HIGH CARD TAKES THE BET"},
      {"R", "HIGH CARD TAKES THE BET"},
      {"q", "Would you like to see"},
      {"Q", "Would you like to see"},
      {"x", "uit Game: "},
      {"\r", "uit Game: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key[0] == '\r' ? "ENTER" : c.key);
    DoorHarness run;
    CopyDisplayFiles(run);
    run.PrepareCaller(true);
    size_t menuEnd = 0;
    run.Then([&] { menuEnd = run.port.sent.size(); }).Caller(c.key);
    Answer(run, [](Prompt prompt) -> std::string {
      switch (prompt) {
        case Prompt::kMenu: return "q";
        case Prompt::kWager: return "10";
        case Prompt::kTopTenOffer: return "n";
        case Prompt::kPressEnter: return "\r";
        default: return "";
      }
    });
    ASSERT_TRUE(run.RunDoor(run.Path("ZELKVON.CFG")));

    const std::string after = run.port.sent.substr(menuEnd);
    EXPECT_NE(after.find(c.shows), std::string::npos);
    // The echoed key is wiped in yellow at the end of the menu line.
    EXPECT_NE(after.find("\x1b[22;64f\x1b[1;33;40m  "), std::string::npos);
    const std::string key = UCase(c.key);
    if (key == "X" || key == "\r") {
      // Only the menu again: no screen cleared, no bet, the key upper-cased.
      const std::string segment = after.substr(0, after.find("uit Game: "));
      EXPECT_EQ(segment.find("\x1b[2J"), std::string::npos);
      EXPECT_EQ(segment.find("Amount of Wager:"), std::string::npos);
      EXPECT_EQ(game::table.menuKey, "Q");  // the second menu's answer
    }
    if (key == "H") {
      EXPECT_EQ(CrLfLines(run.ReadFile("ZELKVON.BUL"))[1], " 200 ,JOHN SMITH");
    }
  }
}

// A fresh door for every row.
TEST(Game, RedrawInstructionsAndHighScoresBringBackTheHandAndCounters) {
  for (const char* key : {"R", "I", "H"}) {
    SCOPED_TRACE(key);
    DoorHarness run;
    CopyDisplayFiles(run);
    run.PrepareCaller(true);
    int menus = 0;
    Screen local;
    Screen caller;
    int computer = 0;
    Answer(run, [&](Prompt prompt) -> std::string {
      switch (prompt) {
        case Prompt::kMenu:
          ++menus;
          if (menus == 1) return "b";
          if (menus == 2) {
            computer = game::table.computerCard;
            return key;
          }
          local = run.screen();
          caller = PaintCallerScreen(run.port.sent);
          return "q";
        case Prompt::kWager: return "10";
        case Prompt::kTopTenOffer: return "n";
        case Prompt::kPressEnter: return "\r";
        default: return "";
      }
    });
    ASSERT_TRUE(run.RunDoor(run.Path("ZELKVON.CFG")));
    ASSERT_EQ(menus, 3);
    ASSERT_EQ(game::table.computerCard, computer);  // still the same hand

    game::FindSuit(computer);
    const std::string handsText = NumText(game::table.handsPlayed);
    for (const Screen* screen : {&local, &caller}) {
      SCOPED_TRACE(screen == &local ? "local screen" : "caller's screen");
      EXPECT_EQ(TextAt(*screen, 2, 32, 8), "Computer");
      EXPECT_EQ(TextAt(*screen, 4, 31, 5), game::table.cardName[computer]);
      EXPECT_EQ(TextAt(*screen, 7, 35, 2), "of");
      EXPECT_EQ(TextAt(*screen, 10, 34, 8), game::table.suitName);
      EXPECT_EQ(screen->At(4, 31).attr, 0x70);  // black on the white card
      EXPECT_EQ(TextAt(*screen, 15, 68, 2), NumText(game::table.wins));
      EXPECT_EQ(TextAt(*screen, 16, 68, 2), NumText(game::table.losses));
      EXPECT_EQ(TextAt(*screen, 17, 68, 2), NumText(game::table.ties));
      EXPECT_EQ(TextAt(*screen, 18, 55, 15), "Hands Played: 1");
      EXPECT_EQ(TextAt(*screen, 19, 68, 4), NumText(game::table.cash));
    }
  }
}

TEST_F(GameTest, ACallerWithoutGraphicsGetsThePlainScreensAndNoEscapeCodes) {
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[19] = "NG";
  h.PrepareDoorSys(lines);
  h.port.answerCursorQuery = true;  // the terminal could, but the drop file decides
  h.Caller("i").Caller("\r").Caller("b").Caller("10").Caller("q").Caller("n");
  ASSERT_TRUE(Play());
  std::string sent = h.port.sent;
  // The only escape codes are the door's questions about ANSI.
  for (size_t at; (at = sent.find("\x1b[6n")) != std::string::npos;) sent.erase(at, 4);
  EXPECT_EQ(sent.find('\x1b'), std::string::npos);
  EXPECT_NE(sent.find("Z E L K   V O N D O"), std::string::npos);  // ZELKVON.ASC
  EXPECT_NE(sent.find("HOW TO PLAY  ZELK VONDO"), std::string::npos);
  EXPECT_EQ(game::table.handsPlayed, 1);
}
