// The game's screens: the splash, the card face, the statistics panel, the
// menu line and the three screens the menu calls up. The display file
// paints the table; these writes go on top of it at fixed places.
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "bulletin/show_file.h"
#include "bulletin/top_ten.h"
#include "frame/display.h"
#include "frame/input.h"
#include "game/game_state.h"
#include "runtime/events.h"
#include "startup/door_init.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

namespace game {

namespace {

// The splash's author credit, two words of at most 6 and 5 characters.
constexpr const char* kCreditFirst = "Zelk";
constexpr const char* kCreditSecond = "Crew";

// One write of a game screen: text, colours and place.
struct Placed {
  std::string_view text;
  int fg;
  int bg;
  int row;
  int col;
};

// Blanks wiping a piece off, in the colours that leave the table as drawn.
struct Blank {
  int width;
  int fg;
  int bg;
  int row;
  int col;
};

void Show(const Placed& p) {
  Display(std::string(p.text), p.fg, p.bg, 0, 0, p.row, p.col, 0, 0, 0);
}

void Show(std::initializer_list<Placed> pieces) {
  for (const Placed& p : pieces) Show(p);
}

template <size_t N>
void Show(const Placed (&pieces)[N]) {
  for (const Placed& p : pieces) Show(p);
}

template <size_t N>
void Wipe(const Blank (&blanks)[N]) {
  for (const Blank& b : blanks) {
    Display(std::string(static_cast<size_t>(b.width), ' '), b.fg, b.bg, 0, 0, b.row, b.col, 0, 0,
            0);
  }
}

// The splash on the white card face; the version goes below it.
constexpr Placed kSplash[] = {
    {"Zelk", pc::kBlack, pc::kGrey, 4, 31},
    {"Vondo", pc::kBlack, pc::kGrey, 5, 34},
    {"Written", pc::kYellow, pc::kGrey, 6, 31},
    {"By", pc::kYellow, pc::kGrey, 7, 35},
    {kCreditFirst, pc::kLightBlue, pc::kGrey, 8, 31},
    {kCreditSecond, pc::kLightBlue, pc::kGrey, 9, 35},
};
constexpr Placed kSplashVersion = {"", pc::kRed, pc::kGrey, 10, 35};
constexpr Blank kSplashWipe[] = {
    {6, pc::kBlack, pc::kGrey, 4, 31},  {5, pc::kBlack, pc::kGrey, 5, 34},
    {7, pc::kYellow, pc::kGrey, 6, 31}, {2, pc::kGrey, pc::kGrey, 7, 35},
    {6, pc::kGrey, pc::kGrey, 8, 31},   {5, pc::kGrey, pc::kGrey, 9, 35},
    {7, pc::kGrey, pc::kGrey, 10, 35},
};

// The card on its face: the name, "of" and the suit, black on white.
constexpr Placed kCardName = {"", pc::kBlack, pc::kGrey, 4, 31};
constexpr Placed kCardOf = {"of", pc::kBlack, pc::kGrey, 7, 35};
constexpr Placed kCardSuit = {"", pc::kBlack, pc::kGrey, 10, 34};
constexpr Blank kCardFaceWipe[] = {
    {7, pc::kGrey, pc::kGrey, 4, 30},
    {2, pc::kBlack, pc::kGrey, 7, 35},
    {8, pc::kGrey, pc::kGrey, 10, 34},
};

// The same piece with another text.
constexpr Placed With(Placed piece, std::string_view text) {
  piece.text = text;
  return piece;
}

// Text, foreground and column of one piece of the menu row.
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
  FindSuit(card);
  Show({With(kCardName, table.cardName[card]), kCardOf, With(kCardSuit, table.suitName)});
}

void ClearAndAskAnsi() {
  ClrScrn();
  AskAnsi();
}

void ShowInstructionFile() { ShowChosenFile("INST.ANS", "INST.ASC"); }

void ShowScoreBulletin() {
  std::string bulletin = door.graphicsOn == -1 ? "ZELKVONG.BLT" : "ZELKVON.BLT";
  ShowBulletinFile(bulletin);
}

// The common tail of the three menu screens: the table, the computer's
// card of this hand and the counters, as they were.
void RebuildGameScreen() {
  RunSteps({ClearAndAskAnsi, ShowGameScreen, ShowComputerCard, ShowStats});
}

// The keys the menu answers with a screen of their own; it refuses any other.
bool MenuTakes(const std::string& key) {
  return key == "B" || key == "I" || key == "H" || key == "R" || key == "Q";
}

// A byte the caller typed, as the menu reads it (Enter is the empty answer).
std::string MenuKeyOf(int byte) {
  return byte == 13 ? "" : UCase(std::string(1, static_cast<char>(byte)));
}

void AskMenu() {
  // After a refused key, with the caller's next key already here and refused
  // too (a flood of keys), this drawing would be overtaken before it is seen.
  // Nothing drew over the menu since its last drawing (only the refused
  // key's echo and its removal, and no event), so the caller's screen shows
  // it as drawn: only the cursor and colour that drawing leaves go out. The
  // last key of a burst, or one before a key the menu takes, gets it whole.
  const int next = WaitingAnswerKey();
  const bool overtaken = table.menuShown && table.menuShownAt == EventsServed() && next != 0 &&
                         !MenuTakes(MenuKeyOf(next));
  if (overtaken) {
    // The refused key's answer left the cursor past its blanked echo, in
    // their yellow.
    const Piece& last = std::end(kMenu)[-1];
    const auto end = static_cast<int>(last.col + std::strlen(last.text));
    Display("", last.fg, pc::kBlack, 0, 0, 22, end, 0, 0, 0);
  } else {
    for (const Piece& piece : kMenu) {
      Display(piece.text, piece.fg, pc::kBlack, 0, 0, 22, piece.col, 0, 0, 0);
    }
  }
  table.menuShown = true;
  table.menuShownAt = EventsServed();
  GetInput(1, 120);
  // Taken at once: a chat at the next event point reuses inputText.
  door.inputText = UCase(door.inputText);
  table.menuKey = door.inputText;
  Display(std::string(2, ' '), pc::kYellow, pc::kBlack, 0, 0, 22, 64, 0, 0, 0);
}

void AnswerMenu() {
  // Any key the menu takes draws other things over the screen.
  if (MenuTakes(table.menuKey)) table.menuShown = false;
  if (table.menuKey == "B") {
    TakeWager();
  } else if (table.menuKey == "I") {
    ShowInstructions();
  } else if (table.menuKey == "H") {
    ShowHighScores();
  } else if (table.menuKey == "R") {
    RedrawScreen();
  } else if (table.menuKey == "Q") {
    QuitGame();
  }
}

}  // namespace

void ShowGameScreen() { ShowChosenFile("ZELKVON.ANS", "ZELKVON.ASC"); }

void ShowSplash() {
  Show(kSplash);
  Show(With(kSplashVersion, door.doorVersion));
  Delay(5);
  Wipe(kSplashWipe);
}

void ShowComputerCard() {
  Display("Computer", pc::kYellow, pc::kBlack, 0, 0, 2, 32, 0, 0, 0);
  ShowCard(table.computerCard);
}

void ShowPlayerCard() {
  Display(std::string(8, ' '), pc::kYellow, pc::kBlack, 0, 0, 2, 32, 0, 0, 0);
  ShowCard(table.playerCard);
  Delay(1);
}

void ClearCardFace() { Wipe(kCardFaceWipe); }

void ShowStats() {
  Show({
      {"Wins:", pc::kLightRed, pc::kBlack, 15, 63},
      {NumText(table.wins), pc::kLightRed, pc::kBlack, 15, 68},
      {"Losses:", pc::kLightMagenta, pc::kBlack, 16, 61},
      {NumText(table.losses), pc::kLightMagenta, pc::kBlack, 16, 68},
      {"Ties:", pc::kLightGreen, pc::kBlack, 17, 63},
      {NumText(table.ties), pc::kLightGreen, pc::kBlack, 17, 68},
      {"Hands Played:", pc::kYellow, pc::kBlack, 18, 55},
      {NumText(table.handsPlayed), pc::kYellow, pc::kBlack, 18, 68},
      {"Winnings:", pc::kLightCyan, pc::kBlack, 19, 59},
  });
  // Only the cash can shrink, so only its old text is wiped first.
  Wipe({{10, pc::kBlack, pc::kBlack, 19, 68}});
  Show({NumText(table.cash), pc::kLightCyan, pc::kBlack, 19, 68});
}

void GameMenu() {
  // Asked and answered until the answer is a bet, which the wager takes.
  Steps steps;
  do {
    steps(AskMenu);
    steps(AnswerMenu);
  } while (table.menuKey != "B");
}

void ShowInstructions() {
  RunSteps({ClearAndAskAnsi, ShowInstructionFile, PressEnter, RebuildGameScreen});
}

void ShowHighScores() {
  RunSteps({ReportCash, AskAnsi, ShowScoreBulletin, PressEnter, RebuildGameScreen});
}

void RedrawScreen() { RebuildGameScreen(); }

}  // namespace game
