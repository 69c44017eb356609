// The DOS-like file service: numbered files, text lines, fixed records.
// Failures are run-time errors (53 file not found, 62 input past end,
// 63 bad record number ...). Names are matched ignoring case when the path
// does not exist as written. A file opened for output or for writing
// records is written beside the old one and moved over it when closed, so
// a crash or a full disk never leaves a half-written file.
#pragma once

#include <string>
#include <string_view>

enum class FileMode {
  kInput,        // text lines from the start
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
void FileDelete(std::string_view path);
// The existing file a DOS-style name refers to, matched ignoring case
// component by component; a name that matches nothing comes back with its
// directories resolved and its last component as given.
std::string ResolvePath(std::string_view path);
