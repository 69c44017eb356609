#include "status/status.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/console.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "state/time_left.h"
#include "term/pc_colors.h"

namespace {

constexpr int kRowTop = 24;
constexpr int kRowBottom = 25;
constexpr int kWidth = 80;

// Writes `text` at `col` of a status row. The part past column 80 is cut,
// so a long drop-file item never wraps or scrolls the caller's screen away.
// Returns the column after the whole text, where the next item follows.
int Item(int row, int col, std::string_view text, int fg, int bg) {
  if (col >= 1 && col <= kWidth) {
    LocalLocate(row, col);
    LocalColor(fg, bg);
    LocalPrint(Left(text, static_cast<size_t>(kWidth - col + 1)), false);
  }
  return col + static_cast<int>(text.size());
}

// The grey background both row layouts are written over.
void BlankRows() {
  Item(kRowTop, 1, std::string(kWidth, ' '), pc::kBlack, pc::kGrey);
  Item(kRowBottom, 1, std::string(kWidth, ' '), pc::kBlack, pc::kGrey);
}

// A minute count in three columns, or in full after a percent sign.
std::string ThreeWide(int value) {
  const std::string digits = std::to_string(value);
  if (digits.size() > 3) return "%" + digits;
  return std::string(3 - digits.size(), ' ') + digits;
}

// Thousands take a comma; one-digit counts stand between two blanks.
std::string TimesOnText(int value) {
  if (value >= 1000) {
    const std::string low = std::to_string(value % 1000);
    return std::to_string(value / 1000) + "," + std::string(3 - low.size(), '0') + low;
  }
  if (value >= 10) return std::to_string(value);
  return " " + std::to_string(value) + " ";
}

// The node number that starts both layouts of row 24.
int NodeItem() {
  const std::string node = std::to_string(door.nodeNumber) + (door.nodeNumber < 10 ? " " : "");
  return Item(kRowTop, 1, node, pc::kYellow, pc::kRed);
}

int FloorHalf(int value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

void StatusRowTop() {
  const bool corrected = door.localMode == 0 && door.errorCorrected != 0;
  const int afterName = Item(
      kRowTop, NodeItem(), "(" + door.connectSpeed + (corrected ? "E" : "") + ") " + door.userName,
      pc::kBlack, pc::kGrey);
  const std::string title = door.doorTitle + door.doorVersion;
  int titleCol = FloorHalf(79 - static_cast<int>(title.size()));
  if (afterName > titleCol) titleCol = afterName + 2;
  Item(kRowTop, titleCol, title, pc::kBlack, pc::kGrey);
  Item(kRowTop, 71, ThreeWide(door.minutesThisCall), pc::kBlack, pc::kGrey);
  if (door.pcboardRead == 1) Item(kRowTop, 74, door.sysopFlag, pc::kBlack + pc::kBlink, pc::kGrey);
  Item(kRowTop, 75, door.callTime, pc::kBlack, pc::kGrey);
}

void StatusRowBottom() {
  Item(kRowBottom, 1, door.ansiOn == -1 ? "G" : "A", pc::kBlack, pc::kGrey);
  Item(kRowBottom, 3, "(" + door.lastDateCalled + ")  ", pc::kBlack, pc::kGrey);
  // Nothing feeds the number in "Sec(...)"; the layout has always shown 0.
  Item(kRowBottom, 15, "Sec(0)=" + std::to_string(door.securityLevel), pc::kBlack, pc::kGrey);
  Item(kRowBottom, 27,
       "Times On=" + TimesOnText(door.timesOn) + "  Up:Dn=" + std::to_string(door.totalUploads) +
           ":" + std::to_string(door.totalDownloads),
       pc::kBlack, pc::kGrey);
  Item(kRowBottom, 60, "HOME=Help", pc::kBlack, pc::kGrey);
  Item(kRowBottom, 71, ThreeWide(door.timeLeftNow), pc::kBlack, pc::kGrey);
  Item(kRowBottom, 75, ClockHHMM(), pc::kBlack, pc::kGrey);
}

// Bytes 24-27 are the arrow glyphs of the local screen: up, down, right, left.
constexpr std::string_view kHelpPcboard =
    "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = Level-";
constexpr std::string_view kHelpOther =
    " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract Level ";
constexpr std::string_view kHelpKeys =
    "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";

std::string_view YesNo(int16_t flag) { return flag == -1 ? "Y" : "N"; }

void HelpRows() {
  Item(kRowTop, NodeItem(), door.pcboardRead == 1 ? kHelpPcboard : kHelpOther, pc::kBlack,
       pc::kGrey);
  Item(kRowBottom, 1, kHelpKeys, pc::kBlack, pc::kGrey);
  Item(kRowBottom, 12, YesNo(door.printerOn), pc::kBlack, pc::kGrey);
  Item(kRowBottom, 24, YesNo(door.pageBellOn), pc::kBlack, pc::kGrey);
  Item(kRowBottom, 47, YesNo(door.alarmOn), pc::kBlack, pc::kGrey);
}

// Back to the caller's text area: rows 1-23, the tracked cursor, 7 on 0.
void BackToCallerArea(int16_t row, int16_t col) {
  LocalWindow(1, 23);
  LocalColor(pc::kGrey, pc::kBlack);
  LocalLocate(row, col);
  LocalCursor(true);
  door.curRow = row;
  door.curCol = col;
}

}  // namespace

void ShowStatus() {
  ComputeTimeLeft();
  DescribeCall(door.nodeNumber, door.userName, door.timeLeftNow);
  if (door.screenOn == -1) {
    const int16_t row = door.curRow;
    const int16_t col = door.curCol;
    LocalWindow(1, 25);
    door.helpShown = 0;
    // Blanked every time: a value that got shorter (a level from 10 to 9)
    // must not leave its old last digit behind.
    BlankRows();
    StatusRowTop();
    StatusRowBottom();
    door.curRow = row;
    door.curCol = col;
    LocalLocate(row, col);
  }
  LocalWindow(1, 23);
  LocalColor(pc::kGrey, pc::kBlack);
}

void ToggleHelp() {
  if (door.helpShown == 0) {
    door.helpShown = 1;
    if (door.screenOn == -1) {
      const int16_t row = door.curRow;
      const int16_t col = door.curCol;
      LocalWindow(1, 25);
      BlankRows();
      HelpRows();
      BackToCallerArea(row, col);
    }
  } else if (door.helpShown == 1) {
    door.helpShown = 0;
    if (door.screenOn == -1) {
      const int16_t row = door.curRow;
      const int16_t col = door.curCol;
      LocalWindow(1, 25);
      BlankRows();
      BackToCallerArea(row, col);
    }
    ShowStatus();
  }
}
