#include "dropfile/drop_text.h"

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/console.h"
#include "runtime/waits.h"
#include "state/door_state.h"
#include "state/error_notice.h"
#include "term/pc_colors.h"

void DropFileUnreadable(int pauseSeconds, bool red) {
  LocalBell();
  if (red) LocalColor(pc::kLightRed, pc::kBlack);
  LocalPrint("Error reading " + door.dropFilePath, true);
  ShowErrorNotice("zelkvon: cannot read drop file " + AbsolutePath(ResolvePath(door.dropFilePath)) +
                  ": too short to be one");
  WaitSeconds(pauseSeconds);
  FileCloseAll();
  EndProgram(kExitRunTimeError);
}

namespace {
int OpenDropFile(int pauseSeconds, bool red) {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kInput);
  if (FileLength(file) < 12) {
    FileClose(file);
    DropFileUnreadable(pauseSeconds, red);
  }
  return file;
}
}  // namespace

std::vector<std::string> ReadDropLines(size_t count, int pauseSeconds, bool red) {
  const int file = OpenDropFile(pauseSeconds, red);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) lines.push_back(FileLineInput(file));
  FileClose(file);
  return lines;
}

DropLineReader::DropLineReader(int pauseSeconds, bool red)
    : file_(OpenDropFile(pauseSeconds, red)) {}

DropLineReader::~DropLineReader() { FileClose(file_); }

const std::string& DropLineReader::operator()(int n) {
  while (lines_.size() < static_cast<size_t>(n)) lines_.push_back(FileLineInput(file_));
  return lines_[static_cast<size_t>(n - 1)];
}

void WriteDropLines(const std::vector<std::string>& lines) {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kOutput);
  for (const std::string& line : lines) FilePrintLine(file, line);
  FileClose(file);
}

std::string ToggleYN(int flag) { return flag == -1 ? "Y" : "N"; }

std::string MarkerYN(int flag) { return flag == 1 ? "Y" : "N"; }
