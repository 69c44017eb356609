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

double cash = 200;
int16_t wins = 0;
int16_t losses = 0;
int16_t ties = 0;
int16_t handsPlayed = 0;
double bet = 0;
std::string resultText;

namespace {

// A refusal rings with its message and again with its removal.
void Refuse(const std::string& message, int colour, size_t blanks) {
  Display(message, colour, pc::kBlack, 1, 1, 21, 1, 0, 0, 0);
  Delay(3);
  Display(std::string(blanks, ' '), pc::kBlack, pc::kBlack, 0, 1, 21, 1, 0, 0, 0);
  Display(std::string(30, ' '), pc::kBlack, pc::kBlack, 0, 0, 20, 1, 0, 0, 0);
}

int16_t Plus1(int16_t counter) { return static_cast<int16_t>(counter + 1); }

}  // namespace

void TakeWager() {
  for (;;) {
    Display("Amount of Wager:", pc::kLightRed, pc::kBlack, 0, 0, 20, 1, 0, 0, 0);
    GetInput(2, 120);
    // Read at once: a chat at the next event point reuses inputText.
    bet = Val(door.inputText);
    EventPoint();
    if (bet > cash) {
      Refuse("You don't have that much cash!", 13, 31);
    } else if (bet <= 9) {
      Refuse("You have to bet at least $10.00", 14, 33);
    } else {
      Display(std::string(6, ' '), pc::kBlack, pc::kBlack, 0, 0, 20, 17, 0, 0, 0);
      Display(std::string(30, ' '), pc::kBlack, pc::kBlack, 0, 0, 20, 1, 0, 0, 0);
      return;
    }
    EventPoint();
  }
}

void SettleHand() {
  const int16_t mine = cardValue[playerCard];
  const int16_t theirs = cardValue[computerCard];
  if (mine > theirs) {
    resultText = " U Won ";
    wins = Plus1(wins);
    handsPlayed = Plus1(handsPlayed);
    cash += bet;
  } else if (mine < theirs) {
    resultText = " U Lost";
    losses = Plus1(losses);
    handsPlayed = Plus1(handsPlayed);
    cash -= bet;
  } else {
    ties = Plus1(ties);
    handsPlayed = Plus1(handsPlayed);
    resultText = " U Tied";
  }
  EventPoint();
  Display(resultText, pc::kLightRed, pc::kBlack, 1, 0, 18, 38, 0, 0, 0);
  Delay(2);
  Display(std::string(7, ' '), pc::kLightRed, pc::kBlack, 1, 0, 18, 38, 0, 0, 0);
}

void NoCash() {
  Display("Ha Ha", pc::kWhite, pc::kBlack, 1, 0, 18, 39, 0, 0, 0);
  Delay(2);
  Display("No Cash", pc::kWhite, pc::kBlack, 1, 0, 18, 38, 0, 0, 0);
  Delay(2);
  OutOfMoney();
}

}  // namespace game
