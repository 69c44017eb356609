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

Table table;

namespace {

constexpr int16_t kHandsBeforeNewDeck = 25;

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
  // Every call starts from a fresh table: 200 in cash, the counters at 0,
  // the generator at its start (also when one process runs many calls, as
  // the tests do).
  table = Table{};
  BuildCardTables();
  ShowStats();
  EventPoint();
  DeckStart();
}

// One hand: the cash test, the deal, the menu with the bet, the reveal and
// the settlement.
void PlayHand() {
  if (table.cash <= 9) NoCash();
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
  if (table.handsPlayed == kHandsBeforeNewDeck) DeckStart();
}

void ReportScore() {
  table.score = table.cash;
  UpdateTopTen(table.score);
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
  game::StartUp();
  for (;;) {
    game::PlayHand();
    EventPoint();
  }
}
