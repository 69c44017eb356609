#include "bulletin/top_ten.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bulletin/show_file.h"
#include "frame/display.h"
#include "frame/error_report.h"
#include "frame/input.h"
#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/safe_file.h"
#include "runtime/clock.h"
#include "runtime/lock_wait.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

namespace {

constexpr int kEntries = 10;
// A list shorter than this cannot hold its eleven lines: it is damaged.
constexpr long kShortestList = 10;
constexpr int kBulletinLines = 14;
constexpr int kScoreColumn = 60;

using Entry = TopTenEntry;
using Table = TopTenTable;

Entry ReadEntry(const std::string& line) {
  const size_t comma = line.find(',');
  if (comma == std::string::npos) return {};
  return {Val(line.substr(0, comma)), line.substr(comma + 1)};
}

// The caller's name as a list line can hold it: a line end or a Ctrl-Z in
// it would split or end the list and break it for every later call, and an
// escape or other control byte would reach every caller who reads the
// bulletins as a sequence the door never wrote.
std::string ListedName(std::string name) {
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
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

// The three files of an update as their bytes.
struct Texts {
  std::string list;
  std::vector<std::string> plainLines;  // the plain bulletin, one line each
  std::string plain;
  std::string colour;
};

std::string HeadingOne() { return door.doorTitle + " Top Ten Scores"; }

std::string HeadingTwo(const std::string& date, const std::string& time) {
  return "Last updated on " + date + " at " + time;
}

Texts TextsOf(const Table& table) {
  const std::string date = DateText();
  const std::string time = Left(TimeText(), 5);
  const std::string colourRule = "\x1b[1;33;40m" + std::string(79, '\xcd');
  const std::string crlf = "\r\n";
  Texts t;
  t.plainLines = PlainBulletinLines(table, date, time);
  for (const std::string& line : t.plainLines) t.plain += line + crlf;
  t.colour = ColourHeading("[1;37;40m", HeadingOne()) + crlf +
             ColourHeading("[1;32;40m", HeadingTwo(date, time)) + crlf + colourRule + crlf;
  t.list = door.bulletinFile + crlf;
  for (int i = 1; i <= kEntries; ++i) {
    const Entry& entry = table[i];
    t.list += NumText(entry.score) + " ," + entry.name + crlf;
    t.colour += ColourEntryLine(i, EntryText(i, entry.name), entry.score) + crlf;
  }
  t.colour += colourRule + crlf;
  return t;
}

// Each file is opened before any is replaced, so a file that cannot be
// written changes none of them. The list goes first: bulletins older than
// their list are rewritten from it by the next door.
void WriteFiles(const std::string& listPath, const Texts& t, bool withList) {
  const int list = withList ? FreeFile() : 0;
  if (withList) {
    const ErrorContext context("score list");
    FileOpen(list, listPath, FileMode::kOutput);
  }
  const ErrorContext context("bulletin");
  const int plain = FreeFile();
  FileOpen(plain, door.bulletinFile, FileMode::kOutput);
  const int colour = FreeFile();
  FileOpen(colour, ColourBulletinName(door.bulletinFile), FileMode::kOutput);
  if (withList) FilePrint(list, t.list);
  FilePrint(plain, t.plain);
  FilePrint(colour, t.colour);
  if (withList) FileClose(list);
  FileClose(plain);
  FileClose(colour);
}

// A bulletin name line 1 can give: one whose two files can be written.
// The same file by name: both resolved as the door opens them, made absolute.
bool SameFile(const std::string& a, const std::string& b) {
  const auto where = [](const std::string& name) {
    return std::filesystem::absolute(ResolvePath(name)).lexically_normal();
  };
  return where(a) == where(b);
}

bool UsableBulletinName(const std::string& name) {
  if (Trim(name).empty() || name.find('\0') != std::string::npos) return false;
  for (const std::string& file : {name, ColourBulletinName(name)}) {
    // A bulletin written over the list (or its lock) would wipe the scores.
    if (SameFile(file, ScoreListName()) || SameFile(file, ScoreLockName())) return false;
    const std::string resolved = ResolvePath(file);
    if (FileStatusOf(resolved, false).kind == FileKind::kDirectory) return false;
    const size_t slash = resolved.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : resolved.substr(0, slash + 1);
    if (FileStatusOf(dir, true).kind != FileKind::kDirectory) return false;
  }
  return true;
}

enum class ListState { kGood, kMissing, kDamaged };

struct ListRead {
  ListState state = ListState::kMissing;
  std::string bulletin;
  Table table;
};

// The list as it stands; a damaged one is any that cannot give the eleven
// lines and a bulletin name (also a link, FIFO or directory at its name).
ListRead ReadList(const std::string& path) {
  ListRead r;
  std::vector<std::string> lines;
  size_t bytes = 0;
  const int err = FileReadLines(path, lines, bytes);
  if (err == ENOENT) return r;
  if (err == EACCES || err == EPERM) RaiseError(kPermissionDenied);
  r.state = ListState::kDamaged;
  if (err != 0 || bytes < kShortestList || lines.size() < kEntries + 1) return r;
  if (!UsableBulletinName(lines[0])) return r;
  // A bulletin elsewhere only from a list of the door's own: a list that
  // another local user put in the door directory must not aim the door's
  // writes at a file of that user's choosing.
  if (lines[0].find('/') != std::string::npos) {
    const FileStatus list = FileStatusOf(ResolvePath(path), false);
    if (list.kind == FileKind::kMissing || (list.owner != geteuid() && list.owner != 0)) return r;
  }
  r.state = ListState::kGood;
  r.bulletin = lines[0];
  for (int i = 1; i <= kEntries; ++i) r.table[i] = ReadEntry(lines[static_cast<size_t>(i)]);
  return r;
}

// A damaged list is kept for the sysop under a name of its own (never
// deleted, never over an earlier one) and logged once, when it is moved.
void KeepAside(const std::string& path) {
  const std::string from = ResolvePath(path);
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = from + ".BAD" + (n == 1 ? "" : std::to_string(n));
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      AppendToLog("Jambik: score list " + from + " unreadable, kept as " + aside + LogStamp());
      return;
    }
    if (errno == EEXIST) continue;
    if (errno == ENOENT) return;
    RaiseError(errno == EACCES || errno == EPERM || errno == EROFS ? kPermissionDenied
                                                                   : kPathFileAccessError);
  }
  RaiseError(kFileAlreadyExists);
}

// A list begun anew: every entry "0,NO NAME".
void FreshList(ListRead& r) {
  r.state = ListState::kGood;
  r.bulletin = door.programStem + ".BLT";
  for (int i = 1; i <= kEntries; ++i) r.table[i] = {0, "NO NAME"};
}

// Doors killed while replacing left their new files beside the old ones;
// under the lock no other door is writing these. The bulletin name is one
// a good list gave or the default.
void RemoveLeftovers(const std::string& listPath, const std::string& bulletin) {
  RemoveLeftoverReplacements(
      {ResolvePath(listPath), ResolvePath(bulletin), ResolvePath(ColourBulletinName(bulletin))});
}

// A bulletin missing or older than its list.
bool Stale(const std::string& listPath, const std::string& bulletin) {
  const FileStatus list = FileStatusOf(ResolvePath(listPath), true);
  if (list.kind == FileKind::kMissing) return false;
  for (const std::string& file : {bulletin, ColourBulletinName(bulletin)}) {
    const FileStatus st = FileStatusOf(ResolvePath(file), false);
    if (st.kind == FileKind::kMissing) return true;
    if (st.modified.tv_sec < list.modified.tv_sec ||
        (st.modified.tv_sec == list.modified.tv_sec &&
         st.modified.tv_nsec < list.modified.tv_nsec)) {
      return true;
    }
  }
  return false;
}

// The plain bulletin's first lines as they are now, at its own name only
// (never through a link), a regular file read to a bound.
std::vector<std::string> BulletinLines() {
  std::vector<std::string> lines;
  const ErrorContext context("bulletin");
  const int file = FreeFile();
  FileOpen(file, door.bulletinFile, FileMode::kInputNoLink);
  while (!FileEof(file) && lines.size() < kBulletinLines) lines.push_back(FileLineInput(file));
  FileClose(file);
  return lines;
}

// The bulletin the score list names on its first line, read under the
// list's lock, so that the view shows what the nodes have written by now
// and no node replaces the files halfway; a damaged list is kept aside:
// false. Bulletins older than the list are written again from it first.
// Without a list, the bulletin of this run's last update.
bool ReadBulletin(std::vector<std::string>& lines) {
  const std::string path = ScoreListName();
  FileLock lock = ScoreLock();
  WaitForLock(lock);
  ListRead r = ReadList(path);
  if (r.state == ListState::kDamaged) {
    KeepAside(path);
    return false;
  }
  if (r.state == ListState::kGood) {
    door.bulletinFile = r.bulletin;
    RemoveLeftovers(path, r.bulletin);
    if (Stale(path, r.bulletin)) WriteFiles(path, TextsOf(r.table), false);
  }
  lines = BulletinLines();
  return true;
}

}  // namespace

void UpdateTopTen(double& score) {
  const std::string path = ScoreListName();
  // The whole read-merge-write is one turn: two callers finishing at once
  // must both be in the list afterwards.
  FileLock lock = ScoreLock();
  WaitForLock(lock);
  ListRead r = ReadList(path);
  if (r.state == ListState::kDamaged) KeepAside(path);
  if (r.state != ListState::kGood) FreshList(r);
  door.bulletinFile = r.bulletin;
  RemoveLeftovers(path, r.bulletin);

  Merge(r.table, score, ListedName(door.userName));
  WriteFiles(path, TextsOf(r.table), true);
  door.listPlace = -1;
  for (int k = kEntries; k >= 1; --k) {
    if (r.table[k].name == ListedName(door.userName)) door.listPlace = k;
  }
}

TopTenState ReadTopTen(TopTenTable& table) {
  FileLock lock = ScoreLock();
  WaitForLockAlone(lock);
  const ListRead r = ReadList(ScoreListName());
  if (r.state == ListState::kMissing) return TopTenState::kAbsent;
  if (r.state == ListState::kDamaged) return TopTenState::kDamaged;
  table = r.table;
  return TopTenState::kRead;
}

namespace {

// The list a reset replaces, copied whole beside it under the time of the
// reset (a new file, never over another, with the list's own mode).
std::string KeepDatedCopy(const std::string& path) {
  const std::string from = ResolvePath(path);
  std::string bytes;
  if (const int err = ReadRegularFile(from, size_t{1} << 20, bytes, false); err != 0) {
    RaiseError(err == EACCES || err == EPERM ? kPermissionDenied : kPathFileAccessError);
  }
  const FileStatus list = FileStatusOf(from, false);
  const mode_t mode = list.kind == FileKind::kMissing ? 0600 : list.mode & 0666;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n < 100; ++n) {
    std::string copy = from + "." + stamp + (n == 1 ? "" : "-" + std::to_string(n));
    const NewFileResult written = FileWriteNew(copy, bytes, mode);
    if (written.error == 0) return copy;
    if (written.created) RaiseError(kDeviceIoError);
    if (written.error == EEXIST) continue;
    const int err = written.error;
    RaiseError(err == EACCES || err == EPERM || err == EROFS ? kPermissionDenied
                                                             : kPathFileAccessError);
  }
  RaiseError(kFileAlreadyExists);
  return "";
}

}  // namespace

void ResetTopTen() {
  const std::string path = ScoreListName();
  FileLock lock = ScoreLock();
  WaitForLockAlone(lock);
  // The list keeps naming the bulletin the sysop chose, unless it is
  // damaged: then it is kept aside like a call would. A good list is kept
  // as a dated copy, so a reset by mistake loses nothing.
  ListRead r = ReadList(path);
  door.scoresKeptAs.clear();
  if (r.state == ListState::kDamaged) KeepAside(path);
  if (r.state == ListState::kGood) door.scoresKeptAs = KeepDatedCopy(path);
  const std::string bulletin = r.state == ListState::kGood ? r.bulletin : "";
  FreshList(r);
  if (!bulletin.empty()) r.bulletin = bulletin;
  door.bulletinFile = r.bulletin;
  RemoveLeftovers(path, r.bulletin);
  WriteFiles(path, TextsOf(r.table), true);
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

  std::vector<std::string> lines;
  if (!ReadBulletin(lines)) {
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
  if (lines.size() < kBulletinLines) RaiseError(kInputPastEnd);
  for (int line = 1; line <= kBulletinLines; ++line) {
    Display(lines[static_cast<size_t>(line - 1)], kColours[line], pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
  }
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
