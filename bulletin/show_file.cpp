#include "bulletin/show_file.h"

#include <cstdint>

#include "frame/display.h"
#include "frame/input.h"
#include "platform/error_detail.h"
#include "platform/files.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/port.h"
#include "runtime/waits.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

namespace {

// 21 counted lines make a page.
constexpr int kPageFull = 22;

bool HasEsc(std::string_view text) { return text.find('\x1b') != std::string_view::npos; }

bool EndsOpen(const std::string& line) { return HasEsc(Right(line, 7)); }

bool IsEscapeLine(const std::string& line) { return HasEsc(Left(line, 5)) || EndsOpen(line); }

// Where the local painter stopped after a line that ended open, and the
// tracked position that went with it. The caller's terminal carries on from
// there, so the local screen must too, or each such line would be painted
// over the one before it.
struct OpenEnd {
  bool valid = false;
  int16_t trackedRow = 0;
  int16_t trackedCol = 0;
  int row = 1;
  int col = 1;
  bool wrapPending = false;
};

void PaintLocally(const std::string& line, OpenEnd& openEnd) {
  Screen& screen = LocalScreen();
  if (openEnd.valid && openEnd.trackedRow == door.curRow && openEnd.trackedCol == door.curCol) {
    screen.SetCursorRaw(openEnd.row, openEnd.col, openEnd.wrapPending);
  } else {
    LocalLocate(door.curRow, door.curCol);
  }
  ConsoleWrite(line);
  openEnd = {true, door.curRow, door.curCol, screen.Row(), screen.Col(), screen.WrapPending()};
}

// An escape line goes to the caller unchanged; only a line that does not
// end open gets a line end and counts towards the page.
void ShowEscapeLine(const std::string& line, int16_t& page, OpenEnd& openEnd) {
  if (door.screenOn == -1) PaintLocally(line, openEnd);
  if (door.localMode == 0) CallerWrite(line + '\0');
  if (EndsOpen(line)) return;
  openEnd.valid = false;
  door.curRow = static_cast<int16_t>(door.curRow + 1);
  door.curCol = 1;
  if (door.localMode == 0) CallerWrite(door.crlf);
  page = static_cast<int16_t>(page + 1);
}

// `role` is what the file is to the door, for the sysop's line about a failure.
// The next line of the file; true when the caller chose to leave at a
// full page.
bool ShowLine(int file, int16_t& page, OpenEnd& openEnd) {
  const std::string line = FileLineInput(file);
  if (IsEscapeLine(line)) {
    ShowEscapeLine(line, page, openEnd);
  } else {
    openEnd.valid = false;
    Display(line, pc::kWhite, pc::kBlack, 0, 0, door.curRow, door.curCol, 1, 0, 0);
    page = static_cast<int16_t>(page + 1);
  }
  if (page < kPageFull) return false;
  PressEnterOrExit();
  if (UCase(door.inputText) == "E") return true;
  page = 1;
  ClrScrn();
  return false;
}

void Show(std::string& fileName, bool followLinks, const char* role) {
  fileName = Trim(fileName);
  if (followLinks ? !FileExists(fileName) : !FileExistsHere(fileName)) {
    Output(1);
    Display("File not found!", pc::kLightRed, pc::kBlack, 0, 1, 0, 0, 1, 1, 0);
    WaitSeconds(2);
    return;
  }
  int16_t page = 1;
  OpenEnd openEnd;
  const ErrorContext context(role);
  int file = 0;
  // The opening, then one step a line: events run before each line.
  Steps steps;
  steps([&] {
    ClrScrn();
    file = FreeFile();
    FileOpen(file, fileName, followLinks ? FileMode::kInput : FileMode::kInputNoLink);
  });
  bool leave = false;
  while (!leave && !FileEof(file)) steps([&] { leave = ShowLine(file, page, openEnd); });
  FileClose(file);
}

}  // namespace

void ShowFile(std::string& fileName) { Show(fileName, true, "display file"); }

void ShowBulletinFile(std::string& fileName) { Show(fileName, false, "bulletin"); }

void PressEnter() {
  Output(1);
  Display(std::string(27, ' ') + "Press <}ENTER}> to Continue", pc::kLightRed, pc::kBlack, 1, 0, 23,
          1, 0, 0, 0);
  door.noNewlineOnce = 1;
  GetInput(1, 0);
  Display(std::string(55, ' '), pc::kLightRed, pc::kBlack, 0, 0, 23, 1, 0, 0, 0);
}

void PressEnterOrExit() {
  Output(1);
  Display(std::string(20, ' ') + "Press <}ENTER}> to Continue or", pc::kLightRed, pc::kBlack, 1, 0,
          23, 1, 0, 0, 0);
  Display("<}E}> to Exit", pc::kLightRed, pc::kBlack, 1, 0, 0, 0, 0, 0, 0);
  GetInput(1, 0);
  Display(std::string(65, ' '), pc::kLightRed, pc::kBlack, 0, 0, 23, 1, 1, 0, 0);
}
