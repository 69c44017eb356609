// The DOS-like file service: numbered files, text lines, fixed records.
// Failures are run-time errors (53 file not found, 62 input past end,
// 63 bad record number ...). Names are matched ignoring case when the path
// does not exist as written. A file opened for output or for writing
// records is written beside the old one and moved over it when closed, so
// a crash or a full disk never leaves a half-written file; the old file's
// owner, group and mode stay, and where a new file cannot keep them the old
// one is rewritten in place. Only regular files are read, and only so much.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

enum class FileMode {
  kInput,        // text lines from the start
  kInputNoLink,  // the same, of a file at the name itself, never through a link
  kOutput,       // a new text file replacing any old one at close
  kAppend,       // text lines added at the end, written at once
  kRandomRead,   // fixed-length records, read only
  kRandomWrite,  // fixed-length records over the old contents, replaced at close
};

// The lowest file number not in use.
int FreeFile();
void FileOpen(int number, std::string_view path, FileMode mode, int recordLength = 128);
// The next line without its end (CR LF, a lone LF or a lone CR; Ctrl-Z ends
// the file). Error 62 at the end.
std::string FileLineInput(int number);
bool FileEof(int number);
void FilePrint(int number, std::string_view text);
// The text and CR LF.
void FilePrintLine(int number, std::string_view text);
long FileLength(int number);
// Record n (from 1); bytes past the end read as zeros. Error 63 below 1.
std::string FileGetRecord(int number, long record);
void FilePutRecord(int number, long record, std::string_view bytes);
void FileClose(int number);
void FileCloseAll();
// The file is dropped without writing: an output leaves the old file as it was.
void FileAbandon(int number);
// Open files are dropped without writing (the program ends in an error).
void FileAbandonAll();

bool FileExists(std::string_view path);
// A regular file at the name itself: not a link, FIFO, device or directory.
bool FileExistsHere(std::string_view path);
// The text lines of a regular file at the name itself (never through a
// link), as FileLineInput reads them, and its length in bytes; an errno
// value instead of a run-time error, for a file the caller can repair.
int FileReadLines(std::string_view path, std::vector<std::string>& lines, size_t& bytes);

// What the file system tells of a path, taken as written (no name matching).
enum class FileKind { kMissing, kRegular, kDirectory, kCharDevice, kLink, kOther };
struct FileStatus {
  FileKind kind = FileKind::kMissing;
  int error = 0;  // the errno value when kind is kMissing
  uid_t owner = 0;
  mode_t mode = 0;  // the permission bits, setuid, setgid and sticky among them
  timespec modified{};
};
// The file at `path`, through a link at its name when `followLink`, else
// the link itself.
FileStatus FileStatusOf(std::string_view path, bool followLink);
// Writes `bytes` as a new regular file at `path`, taken as written: made
// exclusively (never over another file, never through a link) with `mode`
// less the umask, written whole and synced. A file made but not written
// whole is removed again.
struct NewFileResult {
  int error = 0;         // 0, or the errno value (EEXIST: the name is taken)
  bool created = false;  // the failure came after the file was made
};
NewFileResult FileWriteNew(std::string_view path, std::string_view bytes, mode_t mode);
// The existing file a DOS-style name refers to, matched ignoring case
// component by component; a name that matches nothing comes back with its
// directories resolved and its last component as given.
std::string ResolvePath(std::string_view path);
// The working directory, "" when it cannot be told. The C library sizes
// the buffer, so no caller keeps a PATH_MAX array in its frame: a door's
// deepest stack is pages every node holds.
std::string WorkingDirectory();
