// The card model: names and values by card number, the suits, and the
// draw that deals one card at random, never twice from the same deck.
#include <cstring>

#include "game/game_state.h"
#include "runtime/clock.h"

namespace game {

std::array<std::string, 53> cardName;
std::array<int16_t, 53> cardValue;
std::array<int16_t, 53> drawnCards;
int16_t drawPos = 1;
int16_t lastDraw = 0;
int16_t playerCard = 0;
int16_t computerCard = 0;
std::string suitName;

namespace {

constexpr int kDeckSize = 52;
constexpr const char* kNames[13] = {"2", "3",  "4",    "5",     "6",    "7",  "8",
                                    "9", "10", "Jack", "Queen", "King", "Ace"};
constexpr uint64_t kStartState = 0x5A454C4B564F4E44ull;
uint64_t generatorState = kStartState;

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
  generatorState = Mix(generatorState ^ bits);
}

// A uniform fraction in [0, 1) with 53 random bits.
double NextFraction() {
  generatorState += 0x9E3779B97F4A7C15ull;
  return static_cast<double>(Mix(generatorState) >> 11) * 0x1.0p-53;
}

bool CheckDrawn() {
  for (int slot = 1; slot <= kDeckSize; ++slot) {
    if (drawnCards[slot] == lastDraw) return true;
  }
  return false;
}

void MarkDrawn() {
  drawnCards[drawPos] = lastDraw;
  drawPos = static_cast<int16_t>(drawPos + 1);
}

void DrawCard() {
  do {
    Reseed(TimerSeconds());
    // The fraction is never negative: the cast rounds down.
    lastDraw = static_cast<int16_t>(static_cast<int>(NextFraction() * kDeckSize) + 1);
  } while (CheckDrawn());
  MarkDrawn();
}

}  // namespace

void ResetGenerator() { generatorState = kStartState; }

void BuildCardTables() {
  cardName[0].clear();
  cardValue[0] = 0;
  for (int card = 1; card <= kDeckSize; ++card) {
    std::string name = kNames[(card - 1) % 13];
    name.resize(5, ' ');
    cardName[card] = name;
    cardValue[card] = static_cast<int16_t>((card - 1) % 13 + 2);
  }
}

void ResetDeck() { drawnCards.fill(0); }

void DeckStart() {
  drawPos = 1;
  ResetDeck();
}

void RefillDeckIfShort() {
  if (kDeckSize - (drawPos - 1) < 2) DeckStart();
}

void DrawPlayerCard() {
  DrawCard();
  playerCard = lastDraw;
}

void DrawComputerCard() {
  DrawCard();
  computerCard = lastDraw;
}

void FindSuit(int card) {
  if (card <= 13) {
    suitName = "  Hearts";
  } else if (card <= 26) {
    suitName = "Diamonds";
  } else if (card <= 39) {
    suitName = "   Clubs";
  } else {
    suitName = "  Spades";
  }
}

}  // namespace game
