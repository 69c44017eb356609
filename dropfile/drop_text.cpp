/*
 * Walks a format's table of rows to carry text lines into the shared `door` state and back out
 * again. ReadTextFormat opens the file, ending the program when it is too short, and passes the
 * lines to ReadLine, either one by one as they come or after all of them have been taken.
 * WriteTextFormat asks WriteLine for the text of each row. Both directions go through the row's
 * member pointer, so the table decides which field a line belongs to.
 */
#include "dropfile/drop_text.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/console.h"
#include "runtime/port.h"
#include "runtime/waits.h"
#include "state/call_record.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

void DropFileUnreadable(int pauseSeconds, bool red) {
  LocalBell();
  if (red) LocalColor(pc::kLightRed, pc::kBlack);
  // The path as the configuration wrote it, never the lookup's upper case.
  const std::string shown = ShownPath(door.dropFilePath, ResolvePath(door.dropFilePath));
  LocalPrint("Error reading " + shown, true);
  const std::string notice = "zelkvon: cannot read drop file " + shown + ": too short to be one";
  LocalPrint(notice, true);
  // The log gets the notice without its first nine characters, "zelkvon: ".
  CallLog(notice.substr(9));
  WaitSeconds(pauseSeconds);
  FileCloseAll();
  EndProgram(kExitRunTimeError, notice);
}

bool TakeUnnamedLine() {
  const int16_t named = PortForUnnamedLine();
  // 1 means no line stood in for the missing port, and comPort is left for the caller to settle; 2
  // means the named line was taken.
  door.portUnnamed = named == 0 ? 1 : 2;
  if (named == 0) return false;
  door.comPort = named;
  return true;
}

std::string TimeLeftNowText() { return std::to_string(door.timeLeftNow); }

namespace {

// A number the door cannot hold is an overflow that names where it is:
// "DOOR.SYS line 19: 86400 is past 32767".
[[noreturn]] void OutOfRange(const LineRow& row, const std::string& text,
                             const std::string& bound) {
  const std::string shown = ShownPath(door.dropFilePath, "");
  // With no slash, rfind gives npos and adding 1 wraps it to 0, so the whole name is kept.
  const std::string name = shown.substr(shown.rfind('/') + 1);
  RaiseFileError(kOverflow, {"read", door.dropFilePath, ResolvePath(door.dropFilePath),
                             name + " line " + std::to_string(row.line) + ": " + Trim(text) +
                                 " is past " + bound,
                             "drop file"});
}

}  // namespace

void ReadLine(const LineRow& row, const std::string& text) {
  switch (row.form) {
    case LineForm::kText: door.*row.text = text; break;
    case LineForm::kNumber:
    case LineForm::kSignNumber: {
      const double value = RoundHalfEven(FieldValue(text));
      // Both tests are negated so that a NaN, which fails every comparison, is refused too. The
      // rounded value is what counts: 32767.4 becomes 32767 and passes.
      if (!(value <= 32767.0)) OutOfRange(row, text, "32767");
      if (!(value >= -32768.0)) OutOfRange(row, text, "-32768");
      door.*row.number = NumberField(text);
      break;
    }
    case LineForm::kReal:
    case LineForm::kSignReal:
      if (!std::isfinite(FieldValue(text))) OutOfRange(row, text, "what a number can hold");
      door.*row.real = RealField(text);
      break;
    case LineForm::kToggle: door.*row.number = text == "Y" ? -1 : 0; break;
    case LineForm::kMarker: door.*row.number = text == "Y" ? 1 : 0; break;
    case LineForm::kRule: break;
  }
  if (row.also) row.also(text);
}

std::string WriteLine(const LineRow& row) {
  // A row's own writer wins over its form: MinutesLeftLine is a kNumber row, yet gives back
  // timeLeftNow.
  if (row.write) return row.write();
  switch (row.form) {
    case LineForm::kText: return door.*row.text;
    case LineForm::kNumber: return std::to_string(door.*row.number);
    case LineForm::kSignNumber: return NumText(door.*row.number);
    case LineForm::kReal: return NumPlain(door.*row.real);
    case LineForm::kSignReal: return NumText(door.*row.real);
    case LineForm::kToggle: return door.*row.number == -1 ? "Y" : "N";
    case LineForm::kMarker: return door.*row.number == 1 ? "Y" : "N";
    case LineForm::kRule: break;
  }
  return std::string();
}

namespace {

int OpenDrop(int pauseSeconds, bool red) {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kInput);
  if (FileLength(file) < 12) {
    FileClose(file);
    DropFileUnreadable(pauseSeconds, red);
  }
  return file;
}

// Closes the drop file however the reading ends.
struct OpenDropFile {
  int file;
  // OpenDrop closes a short file itself, because the destructor does not run for an object whose
  // constructor never finished.
  OpenDropFile(int pauseSeconds, bool red) : file(OpenDrop(pauseSeconds, red)) {}
  ~OpenDropFile() { FileClose(file); }
  OpenDropFile(const OpenDropFile&) = delete;
  OpenDropFile& operator=(const OpenDropFile&) = delete;
};

}  // namespace

void ReadLinesAsRead(int file, std::span<const LineRow> rows) {
  int read = 0;
  std::string text;
  for (const LineRow& row : rows) {
    // Lines between rows are read and dropped, so rows must stand in ascending order of line.
    for (; read < row.line; ++read) text = FileLineInput(file);
    ReadLine(row, text);
  }
}

void ReadTextFormat(const TextFormat& format) {
  if (!format.readWholeStripped) {
    const OpenDropFile open(format.pauseSeconds, format.red);
    ReadLinesAsRead(open.file, format.rows);
    return;
  }
  const int file = OpenDrop(format.pauseSeconds, format.red);
  std::vector<std::string> lines;
  for (int n = 1; n <= format.rows.back().line; ++n) lines.push_back(Trim(FileLineInput(file)));
  FileClose(file);
  for (const LineRow& row : format.rows) ReadLine(row, lines[static_cast<size_t>(row.line - 1)]);
}

void WriteTextFormat(const TextFormat& format) {
  const int file = FreeFile();
  FileOpen(file, door.dropFilePath, FileMode::kOutput);
  // Line numbers are not looked at here; a table with gaps would shift the lines after them, which
  // EveryLineInOrder rules out for the tables that assert it.
  for (const LineRow& row : format.rows) FilePrintLine(file, WriteLine(row));
  FileClose(file);
}
