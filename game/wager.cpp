// The money rules: the wager with its limits, the settlement at even
// money, and the out-of-money texts.
#include "frame/display.h"
#include "frame/input.h"
#include "game/game_state.h"
#include "runtime/events.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

namespace game {

namespace {

// A refusal rings with its message and again with its removal.
void Refuse(const std::string& message, int colour, size_t blanks) {
  Display(message, colour, pc::kBlack, 1, 1, 21, 1, 0, 0, 0);
  Delay(3);
  Display(std::string(blanks, ' '), pc::kBlack, pc::kBlack, 0, 1, 21, 1, 0, 0, 0);
  Display(std::string(30, ' '), pc::kBlack, pc::kBlack, 0, 0, 20, 1, 0, 0, 0);
}

int16_t Plus1(int16_t counter) { return static_cast<int16_t>(counter + 1); }

void AskWager() {
  Display("Amount of Wager:", pc::kLightRed, pc::kBlack, 0, 0, 20, 1, 0, 0, 0);
  GetInput(2, 120);
  // Read at once: a chat at the next event point reuses inputText.
  table.bet = Val(door.inputText);
}

// Written as the refusals test it, so that a bet they do not refuse (even
// one that is no number) is taken.
bool WagerTaken() { return !(table.bet > table.cash) && !(table.bet <= 9); }

void JudgeWager() {
  if (table.bet > table.cash) {
    Refuse("You don't have that much cash!", 13, 31);
  } else if (table.bet <= 9) {
    Refuse("You have to bet at least $10.00", 14, 33);
  } else {
    Display(std::string(6, ' '), pc::kBlack, pc::kBlack, 0, 0, 20, 17, 0, 0, 0);
    Display(std::string(30, ' '), pc::kBlack, pc::kBlack, 0, 0, 20, 1, 0, 0, 0);
  }
}

// The counters and the cash by the two cards' values.
void ScoreHand() {
  const int16_t mine = table.cardValue[table.playerCard];
  const int16_t theirs = table.cardValue[table.computerCard];
  if (mine > theirs) {
    table.resultText = " U Won ";
    table.wins = Plus1(table.wins);
    table.handsPlayed = Plus1(table.handsPlayed);
    table.cash += table.bet;
  } else if (mine < theirs) {
    table.resultText = " U Lost";
    table.losses = Plus1(table.losses);
    table.handsPlayed = Plus1(table.handsPlayed);
    table.cash -= table.bet;
  } else {
    table.ties = Plus1(table.ties);
    table.handsPlayed = Plus1(table.handsPlayed);
    table.resultText = " U Tied";
  }
  door.callCash = table.cash;
}

void ShowOutcome() {
  Display(table.resultText, pc::kLightRed, pc::kBlack, 1, 0, 18, 38, 0, 0, 0);
  Delay(2);
  Display(std::string(7, ' '), pc::kLightRed, pc::kBlack, 1, 0, 18, 38, 0, 0, 0);
}

}  // namespace

void TakeWager() {
  // Asked and judged until a bet is taken.
  Steps steps;
  do {
    steps(AskWager);
    steps(JudgeWager);
  } while (!WagerTaken());
}

void SettleHand() { RunSteps({ScoreHand, ShowOutcome}); }

void NoCash() {
  Display("Ha Ha", pc::kWhite, pc::kBlack, 1, 0, 18, 39, 0, 0, 0);
  Delay(2);
  Display("No Cash", pc::kWhite, pc::kBlack, 1, 0, 18, 38, 0, 0, 0);
  Delay(2);
  OutOfMoney();
}

}  // namespace game
