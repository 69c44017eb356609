// The card model and the settlement, step by step on the test doubles.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "game/game_state.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"

namespace {

class DeckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::table = game::Table{};
    game::BuildCardTables();
    game::DeckStart();
  }
  DoorHarness h;  // a clock that stands still unless the door waits
};

}  // namespace

TEST_F(DeckTest, CardTables) {
  struct Case {
    int card;
    const char* name;
    int value;
    const char* suit;
  };
  const Case cases[] = {
      {1, "2    ", 2, "  Hearts"},  {9, "10   ", 10, "  Hearts"},  {13, "Ace  ", 14, "  Hearts"},
      {14, "2    ", 2, "Diamonds"}, {24, "Queen", 12, "Diamonds"}, {26, "Ace  ", 14, "Diamonds"},
      {27, "2    ", 2, "   Clubs"}, {38, "King ", 13, "   Clubs"}, {39, "Ace  ", 14, "   Clubs"},
      {40, "2    ", 2, "  Spades"}, {49, "Jack ", 11, "  Spades"}, {52, "Ace  ", 14, "  Spades"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    EXPECT_EQ(game::table.cardName[c.card], c.name);
    EXPECT_EQ(game::table.cardValue[c.card], c.value);
    game::FindSuit(c.card);
    EXPECT_EQ(game::table.suitName, c.suit);
  }
}

TEST_F(DeckTest, AStillClockStillDealsTheWholeDeckWithoutRepeats) {
  std::set<int> dealt;
  for (int i = 0; i < 26; ++i) {
    game::DrawPlayerCard();
    game::DrawComputerCard();
    dealt.insert(game::table.playerCard);
    dealt.insert(game::table.computerCard);
  }
  EXPECT_EQ(dealt.size(), 52u);
  EXPECT_EQ(*dealt.begin(), 1);
  EXPECT_EQ(*dealt.rbegin(), 52);
  EXPECT_EQ(game::table.drawPos, 53);

  // The deck is out of cards: the next hand gets a fresh one.
  game::RefillDeckIfShort();
  EXPECT_EQ(game::table.drawPos, 1);
  game::DrawPlayerCard();
  EXPECT_EQ(game::table.drawnCards[1], game::table.playerCard);
  EXPECT_EQ(game::table.drawnCards[2], 0);
}

TEST_F(DeckTest, ADeckWithTwoCardsLeftIsNotRefilled) {
  for (int i = 0; i < 50; ++i) game::DrawPlayerCard();
  game::RefillDeckIfShort();
  EXPECT_EQ(game::table.drawPos, 51);
}

TEST_F(DeckTest, FirstCardsOfFreshDecksAreEvenlySpread) {
  // 52 x 200 first draws: each card expected 200 times; a card that never
  // or always comes, or a number outside 1-52, shows at once.
  std::array<int, 53> count{};
  for (int i = 0; i < 52 * 200; ++i) {
    game::DeckStart();
    h.clock.Advance(0.37);
    game::DrawPlayerCard();
    ASSERT_GE(game::table.playerCard, 1);
    ASSERT_LE(game::table.playerCard, 52);
    ++count[game::table.playerCard];
  }
  for (int card = 1; card <= 52; ++card) {
    SCOPED_TRACE(card);
    EXPECT_GT(count[card], 140);
    EXPECT_LT(count[card], 260);
  }
}

TEST_F(DeckTest, SettlementAtEvenMoney) {
  struct Case {
    int player;
    int computer;
    double cash;
    double bet;
    const char* result;
    double after;
    int wins, losses, ties;
  };
  h.PrepareCaller(true);
  ASSERT_FALSE(h.Run(DoorInit));
  door.ansiOn = -1;
  const Case cases[] = {
      {13, 12, 200, 25, " U Won ", 225, 1, 0, 0},  // Ace over King
      {1, 2, 200, 99, " U Lost", 101, 0, 1, 0},    // the 2 loses to the 3
      {1, 14, 120, 40, " U Tied", 120, 0, 0, 1},   // two 2s of different suits
      {27, 52, 50, 50, " U Lost", 0, 0, 1, 0},    {52, 51, 50, 50, " U Won ", 100, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.player) + " against " + std::to_string(c.computer));
    game::table.playerCard = static_cast<int16_t>(c.player);
    game::table.computerCard = static_cast<int16_t>(c.computer);
    game::table.cash = c.cash;
    game::table.bet = c.bet;
    game::table.wins = game::table.losses = game::table.ties = game::table.handsPlayed = 0;
    h.port.sent.clear();
    ASSERT_FALSE(h.Run(game::SettleHand));
    EXPECT_EQ(game::table.resultText, c.result);
    EXPECT_EQ(game::table.cash, c.after);
    EXPECT_EQ(game::table.wins, c.wins);
    EXPECT_EQ(game::table.losses, c.losses);
    EXPECT_EQ(game::table.ties, c.ties);
    EXPECT_EQ(game::table.handsPlayed, 1);
    // The outcome is shown blinking for two seconds, then wiped.
    EXPECT_NE(h.port.sent.find(std::string("\x1b[18;38f\x1b[5;31;40m") + c.result),
              std::string::npos);
    EXPECT_NE(h.port.sent.find("\x1b[18;38f\x1b[5;31;40m       "), std::string::npos);
  }
  EXPECT_EQ(h.waiter.slept, 2.0 * std::size(cases));
}
