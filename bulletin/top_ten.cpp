#include "bulletin/top_ten.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "bulletin/show_file.h"
#include "frame/convert.h"
#include "frame/display.h"
#include "frame/door_files.h"
#include "frame/door_state.h"
#include "frame/input.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "runtime/clock.h"
#include "term/pc_colors.h"

namespace {

constexpr int kEntries = 10;
// A list shorter than this cannot hold its eleven lines: it is damaged.
constexpr long kShortestList = 10;
constexpr int kBulletinLines = 14;
constexpr int kScoreColumn = 60;

using Entry = TopTenEntry;
using Table = TopTenTable;

long LengthOf(const std::string& path) {
  const int file = FreeFile();
  FileOpen(file, path, FileMode::kInput);
  const long length = FileLength(file);
  FileClose(file);
  return length;
}

void CreateList(const std::string& path) {
  const int file = FreeFile();
  FileOpen(file, path, FileMode::kOutput);
  FilePrintLine(file, door.programStem + ".BLT");
  for (int i = 0; i < kEntries; ++i) FilePrintLine(file, "0,NO NAME");
  FileClose(file);
}

Entry ReadEntry(const std::string& line) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return {};
  return {Val(line.substr(0, comma)), line.substr(comma + 1)};
}

// The caller's name as a list line can hold it: a line end or a Ctrl-Z in
// it would split or end the list and break it for every later call.
std::string ListedName(std::string name) {
  for (char& c : name) {
    if (c == '\r' || c == '\n' || c == '\x1a') c = ' ';
  }
  return name;
}

// One entry per caller, at the better of the old and new places; equal
// scores go below the ones already there.
void Merge(Table& table, double score, const std::string& name) {
  int pos = kEntries;
  for (int k = 1; k <= kEntries; ++k) {
    if (table[k].name != name) continue;
    if (table[k].score >= score) return;
    pos = k;
    break;
  }
  for (int i = 1; i <= kEntries; ++i) {
    if (table[i].score >= score) continue;
    for (int j = pos; j > i; --j) table[j] = table[j - 1];
    table[i] = {score, name};
    return;
  }
}

// Blanks or a cursor move that centre a heading; none for one too wide.
int CentringWidth(const std::string& heading) {
  const int width = (80 - static_cast<int>(heading.size())) / 2;
  return width > 0 ? width : 0;
}

// Rounded to a whole number (halves away from zero), right-aligned in four
// characters; a longer number in full behind a percent sign.
std::string ScoreField(double score) {
  double rounded = RoundHalfAway(score);
  if (rounded == 0) rounded = 0;  // no "-0"
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", rounded);
  const std::string text = digits;
  return text.size() > 4 ? "%" + text : std::string(4 - text.size(), ' ') + text;
}

std::string EntryText(int index, const std::string& name) {
  return " " + std::to_string(index) + ". " + name;
}

std::string PlainEntryLine(int index, const std::string& e, double score) {
  // Entry 10 starts a column earlier, so the full stops line up.
  const int start = index < 10 ? 11 : 10;
  std::string line = std::string(static_cast<size_t>(start - 1), ' ') + e;
  const int lastColumn = start - 1 + static_cast<int>(e.size());
  if (lastColumn >= kScoreColumn) {
    line += "\r\n" + std::string(kScoreColumn - 1, ' ');
  } else {
    line += std::string(static_cast<size_t>(kScoreColumn - 1 - lastColumn), ' ');
  }
  return line + ScoreField(score);
}

std::string ColourEntryLine(int index, const std::string& e, double score) {
  const std::string esc = "\x1b";
  const std::string colour = esc + (index == 1 ? "[1;31;40m" : "[1;36;40m");
  const int start = index < 10 ? 11 : 10;
  std::string line = colour + esc + "[" + std::to_string(start) + "C" + e;
  const int move = kScoreColumn - (static_cast<int>(e.size()) + start);
  if (move > 0) {
    line += colour + esc + "[" + std::to_string(move) + "C";
  } else {
    // Too long a name for the column: the score goes below it, in the same
    // column as the others (a move of 0 would still move one column).
    line += "\r\n" + colour + esc + "[" + std::to_string(kScoreColumn) + "C";
  }
  return line + ScoreField(score);
}

std::string ColourHeading(const std::string& colour, const std::string& heading) {
  const int width = CentringWidth(heading);
  std::string line = "\x1b" + colour;
  if (width > 0) line += "\x1b[" + std::to_string(width) + "C";
  return line + heading;
}

std::string HeadingOne() { return door.doorTitle + " Top Ten Scores"; }

std::string HeadingTwo(const std::string& date, const std::string& time) {
  return "Last updated on " + date + " at " + time;
}

void WriteListAndBulletins(const std::string& listPath, const Table& table) {
  const std::string date = DateText();
  const std::string time = Left(TimeText(), 5);
  const std::string h1 = HeadingOne();
  const std::string h2 = HeadingTwo(date, time);
  const std::vector<std::string> plainLines = PlainBulletinLines(table, date, time);
  const std::string colourRule = "\x1b[1;33;40m" + std::string(79, '\xcd');

  const int plain = FreeFile();
  FileOpen(plain, door.bulletinFile, FileMode::kOutput);
  const int list = FreeFile();
  FileOpen(list, listPath, FileMode::kOutput);
  const int colour = FreeFile();
  FileOpen(colour, ColourBulletinName(door.bulletinFile), FileMode::kOutput);

  for (const std::string& line : plainLines) FilePrintLine(plain, line);
  FilePrintLine(colour, ColourHeading("[1;37;40m", h1));
  FilePrintLine(colour, ColourHeading("[1;32;40m", h2));
  FilePrintLine(colour, colourRule);
  FilePrintLine(list, door.bulletinFile);
  for (int i = 1; i <= kEntries; ++i) {
    const Entry& entry = table[i];
    FilePrintLine(list, NumText(entry.score) + " ," + entry.name);
    FilePrintLine(colour, ColourEntryLine(i, EntryText(i, entry.name), entry.score));
  }
  FilePrintLine(colour, colourRule);

  FileClose(plain);
  FileClose(list);
  FileClose(colour);
}

// Line 1 into `bulletinFile`, then exactly ten entries.
void ReadList(const std::string& path, Table& table) {
  const int file = FreeFile();
  FileOpen(file, path, FileMode::kInput);
  door.bulletinFile = FileLineInput(file);
  for (int i = 1; i <= kEntries; ++i) table[i] = ReadEntry(FileLineInput(file));
  FileClose(file);
}

// The bulletin to show is the one the score list names on its first line.
// It is read under the lock, so that no node deletes a list that another
// has just written; a list too short to be one is deleted: false.
bool ReadBulletinName() {
  const std::string path = ScoreListName();
  FileLock lock(ScoreLockName());
  if (!FileExists(path)) return true;
  const int file = FreeFile();
  FileOpen(file, path, FileMode::kInput);
  if (FileLength(file) < kShortestList) {
    FileClose(file);
    FileDelete(path);
    return false;
  }
  door.bulletinFile = FileLineInput(file);
  FileClose(file);
  return true;
}

}  // namespace

void UpdateTopTen(double& score) {
  const std::string path = ScoreListName();
  // The whole read-merge-write is one turn: two callers finishing at once
  // must both be in the list afterwards.
  FileLock lock(ScoreLockName());
  if (FileExists(path) && LengthOf(path) < kShortestList) FileDelete(path);
  if (!FileExists(path)) CreateList(path);

  Table table;
  ReadList(path, table);
  Merge(table, score, ListedName(door.userName));
  WriteListAndBulletins(path, table);
}

TopTenState ReadTopTen(TopTenTable& table) {
  const std::string path = ScoreListName();
  FileLock lock(ScoreLockName());
  if (!FileExists(path)) return TopTenState::kAbsent;
  if (LengthOf(path) < kShortestList) return TopTenState::kDamaged;
  ReadList(path, table);
  return TopTenState::kRead;
}

void ResetTopTen() {
  const std::string path = ScoreListName();
  FileLock lock(ScoreLockName());
  // The list keeps naming the bulletin the sysop chose, unless it is damaged.
  door.bulletinFile = door.programStem + ".BLT";
  if (FileExists(path) && LengthOf(path) >= kShortestList) {
    const int file = FreeFile();
    FileOpen(file, path, FileMode::kInput);
    door.bulletinFile = FileLineInput(file);
    FileClose(file);
  }
  Table table;
  for (int i = 1; i <= kEntries; ++i) table[i] = {0, "NO NAME"};
  WriteListAndBulletins(path, table);
}

std::vector<std::string> PlainBulletinLines(const TopTenTable& table, const std::string& date,
                                            const std::string& time) {
  const std::string h1 = HeadingOne();
  const std::string h2 = HeadingTwo(date, time);
  const std::string rule(79, '=');
  std::vector<std::string> lines;
  lines.push_back(std::string(static_cast<size_t>(CentringWidth(h1)), ' ') + h1);
  lines.push_back(std::string(static_cast<size_t>(CentringWidth(h2)), ' ') + h2);
  lines.push_back(rule);
  for (int i = 1; i <= kEntries; ++i) {
    lines.push_back(PlainEntryLine(i, EntryText(i, table[i].name), table[i].score));
  }
  lines.push_back(rule);
  return lines;
}

void ViewTopTen() {
  ClrScrn();
  Display(std::string(16, ' ') + "Would you like to see the Top Ten List? [Y/n] > ", pc::kYellow,
          pc::kBlack, 0, 0, 11, 1, 0, 0, 0);
  GetInput(1, 0);
  if (UCase(door.inputText) == "N") return;

  if (!ReadBulletinName()) {
    Output(2);
    Display("Sorry, couldn't find the Top Ten List!", pc::kLightRed, pc::kBlack, 0, 1, 0, 0, 1, 1,
            0);
    PressEnter();
    return;
  }

  ClrScrn();
  // Line by line (from 1): the two headings, the rule, the first place, the
  // other nine, the closing rule.
  constexpr int kColours[kBulletinLines + 1] = {
      pc::kBlack,     pc::kWhite,     pc::kLightGreen, pc::kYellow,    pc::kLightRed,
      pc::kLightCyan, pc::kLightCyan, pc::kLightCyan,  pc::kLightCyan, pc::kLightCyan,
      pc::kLightCyan, pc::kLightCyan, pc::kLightCyan,  pc::kLightCyan, pc::kYellow};
  const int file = FreeFile();
  FileOpen(file, door.bulletinFile, FileMode::kInput);
  for (int line = 1; line <= kBulletinLines; ++line) {
    Display(FileLineInput(file), kColours[line], pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
  }
  FileClose(file);
  PressEnter();
}

// B with "G" put before its extension, within the eight characters of a DOS
// name. Only the last path component is changed, so a directory in B stays.
std::string ColourBulletinName(const std::string& b) {
  const size_t slash = b.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string dir = b.substr(0, start);
  const std::string name = b.substr(start);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    return dir + name.substr(0, dot < 8 ? dot : 7) + "G" + name.substr(dot);
  }
  return dir + (name.size() < 8 ? name + "G" : name.substr(0, 7) + "G");
}
