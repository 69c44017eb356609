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
#include "term/pc_colors.h"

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
    {"(", pc::kLightBlue, 1},  {"B", pc::kYellow, 2},
    {")", pc::kLightBlue, 3},  {"et ", pc::kLightCyan, 4},
    {"(", pc::kLightBlue, 7},  {"I", pc::kYellow, 8},
    {")", pc::kLightBlue, 9},  {"nstructions ", pc::kLightCyan, 10},
    {"(", pc::kLightBlue, 22}, {"H", pc::kYellow, 23},
    {")", pc::kLightBlue, 24}, {"igh Scores ", pc::kLightCyan, 25},
    {"(", pc::kLightBlue, 36}, {"R", pc::kYellow, 37},
    {")", pc::kLightBlue, 38}, {"edraw Screen ", pc::kLightCyan, 39},
    {"(", pc::kLightBlue, 52}, {"Q", pc::kYellow, 53},
    {")", pc::kLightBlue, 54}, {"uit Game: ", pc::kLightCyan, 55},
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
  Display(cardName[card], pc::kBlack, pc::kGrey, 0, 0, 4, 31, 0, 0, 0);
  Display("of", pc::kBlack, pc::kGrey, 0, 0, 7, 35, 0, 0, 0);
  FindSuit(card);
  Display(suitName, pc::kBlack, pc::kGrey, 0, 0, 10, 34, 0, 0, 0);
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
  Display("Zelk", pc::kBlack, pc::kGrey, 0, 0, 4, 31, 0, 0, 0);
  Display("Vondo", pc::kBlack, pc::kGrey, 0, 0, 5, 34, 0, 0, 0);
  Display("Written", pc::kYellow, pc::kGrey, 0, 0, 6, 31, 0, 0, 0);
  Display("By", pc::kYellow, pc::kGrey, 0, 0, 7, 35, 0, 0, 0);
  Display(kCreditFirst, pc::kLightBlue, pc::kGrey, 0, 0, 8, 31, 0, 0, 0);
  Display(kCreditSecond, pc::kLightBlue, pc::kGrey, 0, 0, 9, 35, 0, 0, 0);
  Display(door.doorVersion, pc::kRed, pc::kGrey, 0, 0, 10, 35, 0, 0, 0);
  Delay(5);
  Display(std::string(6, ' '), pc::kBlack, pc::kGrey, 0, 0, 4, 31, 0, 0, 0);
  Display(std::string(5, ' '), pc::kBlack, pc::kGrey, 0, 0, 5, 34, 0, 0, 0);
  Display(std::string(7, ' '), pc::kYellow, pc::kGrey, 0, 0, 6, 31, 0, 0, 0);
  Display(std::string(2, ' '), pc::kGrey, pc::kGrey, 0, 0, 7, 35, 0, 0, 0);
  Display(std::string(6, ' '), pc::kGrey, pc::kGrey, 0, 0, 8, 31, 0, 0, 0);
  Display(std::string(5, ' '), pc::kGrey, pc::kGrey, 0, 0, 9, 35, 0, 0, 0);
  Display(std::string(7, ' '), pc::kGrey, pc::kGrey, 0, 0, 10, 35, 0, 0, 0);
}

void ShowComputerCard() {
  Display("Computer", pc::kYellow, pc::kBlack, 0, 0, 2, 32, 0, 0, 0);
  ShowCard(computerCard);
}

void ShowPlayerCard() {
  Display(std::string(8, ' '), pc::kYellow, pc::kBlack, 0, 0, 2, 32, 0, 0, 0);
  ShowCard(playerCard);
  Delay(1);
}

void ClearCardFace() {
  Display(std::string(7, ' '), pc::kGrey, pc::kGrey, 0, 0, 4, 30, 0, 0, 0);
  Display(std::string(2, ' '), pc::kBlack, pc::kGrey, 0, 0, 7, 35, 0, 0, 0);
  Display(std::string(8, ' '), pc::kGrey, pc::kGrey, 0, 0, 10, 34, 0, 0, 0);
}

void ShowStats() {
  Display("Wins:", pc::kLightRed, pc::kBlack, 0, 0, 15, 63, 0, 0, 0);
  Display(NumText(wins), pc::kLightRed, pc::kBlack, 0, 0, 15, 68, 0, 0, 0);
  Display("Losses:", pc::kLightMagenta, pc::kBlack, 0, 0, 16, 61, 0, 0, 0);
  Display(NumText(losses), pc::kLightMagenta, pc::kBlack, 0, 0, 16, 68, 0, 0, 0);
  Display("Ties:", pc::kLightGreen, pc::kBlack, 0, 0, 17, 63, 0, 0, 0);
  Display(NumText(ties), pc::kLightGreen, pc::kBlack, 0, 0, 17, 68, 0, 0, 0);
  Display("Hands Played:", pc::kYellow, pc::kBlack, 0, 0, 18, 55, 0, 0, 0);
  Display(NumText(handsPlayed), pc::kYellow, pc::kBlack, 0, 0, 18, 68, 0, 0, 0);
  Display("Winnings:", pc::kLightCyan, pc::kBlack, 0, 0, 19, 59, 0, 0, 0);
  // Only the cash can shrink, so only its old text is wiped first.
  Display(std::string(10, ' '), pc::kBlack, pc::kBlack, 0, 0, 19, 68, 0, 0, 0);
  Display(NumText(cash), pc::kLightCyan, pc::kBlack, 0, 0, 19, 68, 0, 0, 0);
}

void GameMenu() {
  for (;;) {
    for (const Piece& piece : kMenu)
      Display(piece.text, piece.fg, pc::kBlack, 0, 0, 22, piece.col, 0, 0, 0);
    GetInput(1, 120);
    // Taken at once: a chat at the next event point reuses inputText.
    door.inputText = UCase(door.inputText);
    menuKey = door.inputText;
    Display(std::string(2, ' '), pc::kYellow, pc::kBlack, 0, 0, 22, 64, 0, 0, 0);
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
