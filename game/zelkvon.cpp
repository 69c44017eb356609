// The game module: the door's identity, the start-up, the hand loop with
// its cash test, and the two endings that report the cash to the list.
#include "game/zelkvon.h"

#include "bulletin/show_file.h"
#include "bulletin/top_ten.h"
#include "frame/display.h"
#include "frame/exit_door.h"
#include "frame/input.h"
#include "game/game_state.h"
#include "platform/files.h"
#include "runtime/events.h"
#include "startup/door_init.h"
#include "state/door_state.h"

void SetDoorIdentity() {
  door.doorTitle = "Zelk Vondo";
  door.doorVersion = " v1.0";
  door.programStem = "ZELKVON";
  door.idleTimeoutSeconds = 120;
}

namespace game {

double score = 0;

namespace {

constexpr double kStartingCash = 200;
constexpr int16_t kHandsBeforeNewDeck = 25;

// Every call starts from the same state, also when one process runs
// many calls (as the tests do).
void ResetGame() {
  cash = kStartingCash;
  wins = 0;
  losses = 0;
  ties = 0;
  handsPlayed = 0;
  bet = 0;
  score = 0;
  resultText.clear();
  menuKey.clear();
  playerCard = 0;
  computerCard = 0;
  lastDraw = 0;
  suitName.clear();
  ResetGenerator();
  DeckStart();
}

void StartUp() {
  SetDoorIdentity();
  DoorInit();
  EventPoint();
  FileClose(1);
  ClrScrn();
  EventPoint();
  DetectAnsi();
  door.ansiOn = door.graphicsOn;
  EventPoint();
  ShowGameScreen();
  EventPoint();
  ShowSplash();
  EventPoint();
  cash = kStartingCash;
  wins = 0;
  losses = 0;
  BuildCardTables();
  ShowStats();
  EventPoint();
  DeckStart();
}

// One hand: the cash test, the deal, the menu with the bet, the reveal and
// the settlement.
void PlayHand() {
  if (cash <= 9) NoCash();
  RefillDeckIfShort();
  DrawPlayerCard();
  DrawComputerCard();
  EventPoint();
  ShowComputerCard();
  EventPoint();
  GameMenu();
  EventPoint();
  ShowPlayerCard();
  EventPoint();
  SettleHand();
  EventPoint();
  ClearCardFace();
  EventPoint();
  ShowStats();
  EventPoint();
  if (handsPlayed == kHandsBeforeNewDeck) DeckStart();
}

void ReportScore() {
  score = cash;
  UpdateTopTen(score);
  EventPoint();
  ViewTopTen();
  EventPoint();
}

}  // namespace

void QuitGame() {
  ReportScore();
  EndGame();
}

void OutOfMoney() {
  ReportScore();
  ClrScrn();
  EndGame();
}

void EndGame() {
  ClrScrn();
  ExitDoor("Y");
}

}  // namespace game

void ZelkvonMain() {
  game::ResetGame();
  game::StartUp();
  for (;;) {
    game::PlayHand();
    EventPoint();
  }
}
