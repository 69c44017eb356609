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
#include "state/call_record.h"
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

// Start-up's steps: the door frame, the screens cleared with the
// configuration file closed, the terminal asked, the table and the splash,
// then the game set up.
void StartDoorFrame() {
  SetDoorIdentity();
  DoorInit();
}

void ClearScreens() {
  FileClose(1);
  ClrScrn();
}

void DecideAnsi() {
  DetectAnsi();
  door.ansiOn = door.graphicsOn;
  // The caller's set is known now (an auto probe is settled).
  LogCallStart();
}

void SetUpTable() {
  // Every call starts from a fresh table: 200 in cash, the counters at 0,
  // the generator at its start (also when one process runs many calls, as
  // the tests do).
  table = Table{};
  door.callCash = table.cash;
  BuildCardTables();
  ShowStats();
  DeckStart();
}

// One hand's steps: the cash test and the deal, the computer's card, the
// menu with the bet, the reveal, the settlement, the panel, and the one
// new deck after the 25th hand.
void DealHand() {
  if (table.cash <= 9) NoCash();
  RefillDeckIfShort();
  DrawPlayerCard();
  DrawComputerCard();
}

void NewDeckIfDue() {
  if (table.handsPlayed == kHandsBeforeNewDeck) DeckStart();
}

using Step = void (*)();
constexpr Step kStartUp[] = {StartDoorFrame, ClearScreens, DecideAnsi,
                             ShowGameScreen, ShowSplash,   SetUpTable};
constexpr Step kHand[] = {DealHand,   ShowComputerCard, GameMenu,  ShowPlayerCard,
                          SettleHand, ClearCardFace,    ShowStats, NewDeckIfDue};

void ClearAndEnd() {
  ClrScrn();
  EndGame();
}

}  // namespace

void ReportCash() {
  table.score = table.cash;
  UpdateTopTen(table.score);
}

void QuitGame() {
  door.callEnding = "the caller quit";
  RunSteps({ReportCash, ViewTopTen, EndGame});
}

void OutOfMoney() {
  door.callEnding = "the caller ran out of cash";
  RunSteps({ReportCash, ViewTopTen, ClearAndEnd});
}

void EndGame() {
  ClrScrn();
  ExitDoor("Y");
}

}  // namespace game

void ZelkvonMain() {
  // The call is one sequence of steps: start-up, then hand after hand.
  Steps steps;
  for (game::Step step : game::kStartUp) steps(step);
  for (;;) {
    for (game::Step step : game::kHand) steps(step);
  }
}
