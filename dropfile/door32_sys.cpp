#include "dropfile/door32_sys.h"

#include <string>
#include <utility>
#include <vector>

#include "dropfile/drop_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/port.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

constexpr size_t kLines = 11;
constexpr int kMinutesLine = 9;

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

void ReadDoor32Sys() {
  door.door32Read = 1;
  std::vector<std::string> line = ReadDropLines(kLines, 3, false);
  for (std::string& text : line) text = Trim(text);
  auto at = [&](int n) -> const std::string& { return line[static_cast<size_t>(n - 1)]; };

  const int commType = NumberField(at(1));
  const int handle = NumberField(at(2));
  door.connectSpeed = at(3);
  door.userRecordNumber = NumberField(at(5));
  door.userName = at(6);
  door.aliasName = at(7);
  door.securityLevel = NumberField(at(8));
  door.minutesLeft = NumberField(at(9));
  door.graphicsOn = NumberField(at(10)) >= 1 ? -1 : 0;
  door.nodeNumber = NumberField(at(11));
  // The file carries no logon time and no display toggle.
  door.callTimeMinutes = door.startMinutes;
  door.screenOn = -1;
  door.door32Text = RawText();
  ChooseLine(commType, handle);
}

void WriteDoor32Sys() {
  std::string text = door.door32Text;
  const auto [start, length] = LineSpan(text, kMinutesLine);
  text.replace(start, length, std::to_string(door.timeLeftNow));
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kOutput);
  FilePrint(file, text);
  FileClose(file);
}
