// The game's state and steps, shared by the units of the game module
// (flow, deck, wager, screens). The state, one Table, lives for one call
// and is set afresh at start-up; the steps take no parameters and work on
// it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The game's names stay in their own namespace, apart from the door frame's.
namespace game {

inline constexpr double kStartingCash = 200;
// The generator's state at the start of every call.
inline constexpr uint64_t kGeneratorStart = 0x5A454C4B564F4E44ull;

// Everything the game keeps for one call: money, counters, cards and the
// deck. A call starts from a fresh Table (start-up assigns one).
struct Table {
  // Money and counters (flow, wager).
  double cash = kStartingCash;
  int16_t wins = 0;
  int16_t losses = 0;
  int16_t ties = 0;
  int16_t handsPlayed = 0;
  double bet = 0;
  double score = 0;  // the cash handed to the top-ten list
  std::string resultText;
  std::string menuKey;
  // The menu line is on the caller's screen as drawn, with no event served
  // since (EventsServed then): a refused key the caller has typed past
  // needs no new drawing.
  bool menuShown = false;
  unsigned long menuShownAt = 0;

  // Cards and the deck, indexed 1..52 (slot 0 unused).
  std::array<std::string, 53> cardName{};
  std::array<int16_t, 53> cardValue{};
  std::array<int16_t, 53> drawnCards{};
  int16_t drawPos = 1;
  int16_t lastDraw = 0;
  int16_t playerCard = 0;
  int16_t computerCard = 0;
  std::string suitName;
  // The generator starts from the same state on every call; each draw then
  // folds the time of day into it.
  uint64_t generatorState = kGeneratorStart;
};

// The game's one Table, shared by its steps.
extern Table table;

// deck.cpp
void BuildCardTables();
void ResetDeck();
// Deck start: an empty deck, dealing from slot 1.
void DeckStart();
// A fresh deck when the current one cannot deal the next hand's two cards.
void RefillDeckIfShort();
void DrawPlayerCard();
void DrawComputerCard();
void FindSuit(int card);

// wager.cpp
void TakeWager();
void SettleHand();
void NoCash();

// screens.cpp
void ShowSplash();
void ShowGameScreen();
void ShowComputerCard();
void ShowPlayerCard();
void ClearCardFace();
void ShowStats();
void GameMenu();
void ShowInstructions();
void ShowHighScores();
void RedrawScreen();

// zelkvon.cpp
// The cash at this moment to the top-ten list.
void ReportCash();
// The endings: each reports the cash to the list, offers it and ends the call.
void QuitGame();
void OutOfMoney();
[[noreturn]] void EndGame();

}  // namespace game
