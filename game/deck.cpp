// The card model: names and values by card number, the suits, and the
// draw that deals one card at random, never twice from the same deck.
#include <cstring>

#include "game/game_state.h"
#include "runtime/clock.h"

namespace game {

namespace {

constexpr int kDeckSize = 52;
constexpr const char* kNames[13] = {"2", "3",  "4",    "5",     "6",    "7",  "8",
                                    "9", "10", "Jack", "Queen", "King", "Ace"};

uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The time of day is folded into the state rather than replacing it: two
// draws at the same clock reading still give different numbers, so a
// refused card cannot repeat for ever.
void Reseed(float secondsSinceMidnight) {
  uint32_t bits = 0;
  std::memcpy(&bits, &secondsSinceMidnight, sizeof bits);
  table.generatorState = Mix(table.generatorState ^ bits);
}

// A uniform fraction in [0, 1) with 53 random bits.
double NextFraction() {
  table.generatorState += 0x9E3779B97F4A7C15ull;
  return static_cast<double>(Mix(table.generatorState) >> 11) * 0x1.0p-53;
}

bool CheckDrawn() {
  for (int slot = 1; slot <= kDeckSize; ++slot) {
    if (table.drawnCards[slot] == table.lastDraw) return true;
  }
  return false;
}

void MarkDrawn() {
  table.drawnCards[table.drawPos] = table.lastDraw;
  table.drawPos = static_cast<int16_t>(table.drawPos + 1);
}

void DrawCard() {
  do {
    Reseed(TimerSeconds());
    // The fraction is never negative: the cast rounds down.
    table.lastDraw = static_cast<int16_t>(static_cast<int>(NextFraction() * kDeckSize) + 1);
  } while (CheckDrawn());
  MarkDrawn();
}

}  // namespace

void BuildCardTables() {
  table.cardName[0].clear();
  table.cardValue[0] = 0;
  for (int card = 1; card <= kDeckSize; ++card) {
    std::string name = kNames[(card - 1) % 13];
    name.resize(5, ' ');
    table.cardName[card] = name;
    table.cardValue[card] = static_cast<int16_t>((card - 1) % 13 + 2);
  }
}

void ResetDeck() { table.drawnCards.fill(0); }

void DeckStart() {
  table.drawPos = 1;
  ResetDeck();
}

void RefillDeckIfShort() {
  if (kDeckSize - (table.drawPos - 1) < 2) DeckStart();
}

void DrawPlayerCard() {
  DrawCard();
  table.playerCard = table.lastDraw;
}

void DrawComputerCard() {
  DrawCard();
  table.computerCard = table.lastDraw;
}

void FindSuit(int card) {
  if (card <= 13) {
    table.suitName = "  Hearts";
  } else if (card <= 26) {
    table.suitName = "Diamonds";
  } else if (card <= 39) {
    table.suitName = "   Clubs";
  } else {
    table.suitName = "  Spades";
  }
}

}  // namespace game
