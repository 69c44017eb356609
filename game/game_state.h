// The game's state and steps, shared by the units of the game module
// (flow, deck, wager, screens). The state lives for one call and is set
// afresh at start-up; the steps take no parameters and work on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The game's names stay in their own namespace, apart from the door frame's.
namespace game {

// Money and counters (flow, wager).
extern double cash;
extern int16_t wins;
extern int16_t losses;
extern int16_t ties;
extern int16_t handsPlayed;
extern double bet;
extern double score;  // the cash handed to the top-ten list
extern std::string resultText;
extern std::string menuKey;

// Cards and the deck, indexed 1..52 (slot 0 unused).
extern std::array<std::string, 53> cardName;
extern std::array<int16_t, 53> cardValue;
extern std::array<int16_t, 53> drawnCards;
extern int16_t drawPos;
extern int16_t lastDraw;
extern int16_t playerCard;
extern int16_t computerCard;
extern std::string suitName;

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
// The generator starts from the same state on every call; each draw then
// folds the time of day into it.
void ResetGenerator();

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
[[noreturn]] void QuitGame();
[[noreturn]] void OutOfMoney();
[[noreturn]] void EndGame();

}  // namespace game
