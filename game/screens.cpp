// The game's screens: the splash, the card face, the statistics panel, the
// menu line and the three screens the menu calls up. The display file
// paints the table; these writes go on top of it at fixed places.
#include "bulletin/show_file.h"
#include "bulletin/top_ten.h"
#include "frame/convert.h"
#include "frame/display.h"
#include "frame/door_init.h"
#include "frame/door_state.h"
#include "frame/input.h"
#include "game/game_state.h"
#include "runtime/events.h"

namespace game {

std::string menuKey;

namespace {

// The splash's author credit, two words of at most 6 and 5 characters.
constexpr const char* kCreditFirst = "Zelk";
constexpr const char* kCreditSecond = "Crew";

// Text, foreground and column of one piece of a row.
struct Piece {
  const char* text;
  int fg;
  int col;
};

constexpr Piece kMenu[] = {
    {"(", 9, 1},  {"B", 14, 2},  {")", 9, 3},  {"et ", 11, 4},
    {"(", 9, 7},  {"I", 14, 8},  {")", 9, 9},  {"nstructions ", 11, 10},
    {"(", 9, 22}, {"H", 14, 23}, {")", 9, 24}, {"igh Scores ", 11, 25},
    {"(", 9, 36}, {"R", 14, 37}, {")", 9, 38}, {"edraw Screen ", 11, 39},
    {"(", 9, 52}, {"Q", 14, 53}, {")", 9, 54}, {"uit Game: ", 11, 55},
};

// The caller's terminal decides nothing: the drop file's graphics flag
// does, asked again before every display file.
void AskAnsi() {
  DetectAnsi();
  door.ansiOn = door.graphicsOn;
}

// The ANSI file for a caller with graphics, the plain one otherwise.
void ShowChosenFile(const char* ansiFile, const char* plainFile) {
  std::string name = door.graphicsOn == -1 ? ansiFile : plainFile;
  ShowFile(name);
}

void ShowCard(int card) {
  Display(cardName[card], 0, 7, 0, 0, 4, 31, 0, 0, 0);
  Display("of", 0, 7, 0, 0, 7, 35, 0, 0, 0);
  FindSuit(card);
  Display(suitName, 0, 7, 0, 0, 10, 34, 0, 0, 0);
}

// The common tail of the three menu screens: the table, the computer's
// card of this hand and the counters, as they were.
void RebuildGameScreen() {
  ClrScrn();
  AskAnsi();
  EventPoint();
  ShowChosenFile("ZELKVON.ANS", "ZELKVON.ASC");
  EventPoint();
  ShowComputerCard();
  EventPoint();
  ShowStats();
}

}  // namespace

void ShowGameScreen() { ShowChosenFile("ZELKVON.ANS", "ZELKVON.ASC"); }

void ShowSplash() {
  Display("Zelk", 0, 7, 0, 0, 4, 31, 0, 0, 0);
  Display("Vondo", 0, 7, 0, 0, 5, 34, 0, 0, 0);
  Display("Written", 14, 7, 0, 0, 6, 31, 0, 0, 0);
  Display("By", 14, 7, 0, 0, 7, 35, 0, 0, 0);
  Display(kCreditFirst, 9, 7, 0, 0, 8, 31, 0, 0, 0);
  Display(kCreditSecond, 9, 7, 0, 0, 9, 35, 0, 0, 0);
  Display(door.doorVersion, 4, 7, 0, 0, 10, 35, 0, 0, 0);
  Delay(5);
  Display(std::string(6, ' '), 0, 7, 0, 0, 4, 31, 0, 0, 0);
  Display(std::string(5, ' '), 0, 7, 0, 0, 5, 34, 0, 0, 0);
  Display(std::string(7, ' '), 14, 7, 0, 0, 6, 31, 0, 0, 0);
  Display(std::string(2, ' '), 7, 7, 0, 0, 7, 35, 0, 0, 0);
  Display(std::string(6, ' '), 7, 7, 0, 0, 8, 31, 0, 0, 0);
  Display(std::string(5, ' '), 7, 7, 0, 0, 9, 35, 0, 0, 0);
  Display(std::string(7, ' '), 7, 7, 0, 0, 10, 35, 0, 0, 0);
}

void ShowComputerCard() {
  Display("Computer", 14, 0, 0, 0, 2, 32, 0, 0, 0);
  ShowCard(computerCard);
}

void ShowPlayerCard() {
  Display(std::string(8, ' '), 14, 0, 0, 0, 2, 32, 0, 0, 0);
  ShowCard(playerCard);
  Delay(1);
}

void ClearCardFace() {
  Display(std::string(7, ' '), 7, 7, 0, 0, 4, 30, 0, 0, 0);
  Display(std::string(2, ' '), 0, 7, 0, 0, 7, 35, 0, 0, 0);
  Display(std::string(8, ' '), 7, 7, 0, 0, 10, 34, 0, 0, 0);
}

void ShowStats() {
  Display("Wins:", 12, 0, 0, 0, 15, 63, 0, 0, 0);
  Display(NumText(wins), 12, 0, 0, 0, 15, 68, 0, 0, 0);
  Display("Losses:", 13, 0, 0, 0, 16, 61, 0, 0, 0);
  Display(NumText(losses), 13, 0, 0, 0, 16, 68, 0, 0, 0);
  Display("Ties:", 10, 0, 0, 0, 17, 63, 0, 0, 0);
  Display(NumText(ties), 10, 0, 0, 0, 17, 68, 0, 0, 0);
  Display("Hands Played:", 14, 0, 0, 0, 18, 55, 0, 0, 0);
  Display(NumText(handsPlayed), 14, 0, 0, 0, 18, 68, 0, 0, 0);
  Display("Winnings:", 11, 0, 0, 0, 19, 59, 0, 0, 0);
  // Only the cash can shrink, so only its old text is wiped first.
  Display(std::string(10, ' '), 0, 0, 0, 0, 19, 68, 0, 0, 0);
  Display(NumText(cash), 11, 0, 0, 0, 19, 68, 0, 0, 0);
}

void GameMenu() {
  for (;;) {
    for (const Piece& piece : kMenu) Display(piece.text, piece.fg, 0, 0, 0, 22, piece.col, 0, 0, 0);
    GetInput(1, 120);
    // Taken at once: a chat at the next event point reuses inputText.
    door.inputText = UCase(door.inputText);
    menuKey = door.inputText;
    Display(std::string(2, ' '), 14, 0, 0, 0, 22, 64, 0, 0, 0);
    EventPoint();
    if (menuKey == "B") {
      TakeWager();
      return;
    }
    if (menuKey == "I") {
      ShowInstructions();
    } else if (menuKey == "H") {
      ShowHighScores();
    } else if (menuKey == "R") {
      RedrawScreen();
    } else if (menuKey == "Q") {
      QuitGame();
    }
    EventPoint();
  }
}

void ShowInstructions() {
  ClrScrn();
  AskAnsi();
  EventPoint();
  ShowChosenFile("INST.ANS", "INST.ASC");
  EventPoint();
  PressEnter();
  EventPoint();
  RebuildGameScreen();
}

void ShowHighScores() {
  score = cash;
  UpdateTopTen(score);
  EventPoint();
  AskAnsi();
  EventPoint();
  ShowChosenFile("ZELKVONG.BLT", "ZELKVON.BLT");
  EventPoint();
  PressEnter();
  EventPoint();
  RebuildGameScreen();
}

void RedrawScreen() { RebuildGameScreen(); }

}  // namespace game
