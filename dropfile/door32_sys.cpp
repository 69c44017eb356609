#include "dropfile/door32_sys.h"

#include <string>
#include <utility>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/port.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

constexpr LineRow kRows[] = {
    NumberLine(1, &DoorState::door32LineType),
    NumberLine(2, &DoorState::door32Handle),
    TextLine(3, &DoorState::connectSpeed),
    RuleLine(4, nullptr, nullptr),  // the board's software: not used
    NumberLine(5, &DoorState::userRecordNumber),
    TextLine(6, &DoorState::userName),
    TextLine(7, &DoorState::aliasName),
    NumberLine(8, &DoorState::securityLevel),
    // The one line written back; every other byte goes back as it was read.
    MinutesLeftLine(9),
    RuleLine(
        10, [](const std::string& line) { door.graphicsOn = NumberField(line) >= 1 ? -1 : 0; },
        nullptr),
    NumberLine(11, &DoorState::nodeNumber),
};
static_assert(EveryLineInOrder(kRows) && std::size(kRows) == 11);

// Every line is read and stripped before the first is converted.
constexpr TextFormat kDoor32{.rows = kRows, .pauseSeconds = 3, .readWholeStripped = true};

// The whole file as it was, so that the writer can give every other byte back.
std::string RawText() {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kRandomRead);
  const long length = FileLength(file);
  FileClose(file);
  FileOpen(file, door.dropFilePath, FileMode::kRandomRead, static_cast<int>(length));
  std::string text = FileGetRecord(file, 1);
  FileClose(file);
  return text;
}

// Boards fill the line type and handle loosely: an inherited socket or
// terminal wins, then a line the sysop named, then the type alone.
void ChooseLine(int commType, int handle) {
  // What a handle or a named port is found to be, it is as the caller's line.
  const ErrorContext context("caller's line");
  door.comPort = 1;
  if ((commType == 1 || commType == 2) && handle >= 0) {
    switch (PortHandleKind(handle)) {
      case HandleKind::kSocket:
      case HandleKind::kTerminal: PortUseHandle(1, handle); return;
      case HandleKind::kOther: RaiseError(kDeviceUnavailable);
      case HandleKind::kClosed: break;
    }
  }
  if (PortNamed(1)) return;
  if (commType != 0) RaiseError(kDeviceUnavailable);
  door.comPort = 0;
  door.connectSpeed = "LOCAL";
}

// Where line `n` (from 1) starts and how long it is, by the readers' own
// line ends: CR LF, a lone LF or a lone CR.
std::pair<size_t, size_t> LineSpan(const std::string& text, int n) {
  size_t start = 0;
  for (int line = 1;; ++line) {
    size_t stop = start;
    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
    if (line == n || stop == text.size()) return {start, stop - start};
    start = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
  }
}

}  // namespace

const TextFormat& Door32SysFormat() { return kDoor32; }

void ReadDoor32Sys() {
  door.door32Read = 1;
  ReadTextFormat(kDoor32);
  // The file carries no logon time and no display toggle.
  door.callTimeMinutes = door.startMinutes;
  door.screenOn = -1;
  door.door32Text = RawText();
  if (door.checkOnly == 1) {
    // A check from a shell holds none of the board's descriptors: the
    // check says what the call will take.
    door.comPort = 1;
    if (door.door32LineType == 0 && !PortNamed(1)) {
      door.comPort = 0;
      door.connectSpeed = "LOCAL";
    }
    return;
  }
  ChooseLine(door.door32LineType, door.door32Handle);
}

void WriteDoor32Sys() {
  std::string text = door.door32Text;
  for (const LineRow& row : kRows) {
    if (!row.write) continue;
    const auto [start, length] = LineSpan(text, row.line);
    text.replace(start, length, row.write());
  }
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kOutput);
  FilePrint(file, text);
  FileClose(file);
}
