/*
 * Keeps the door's open files in numbered slots and turns failures on them into run-time errors
 * that carry the file's name, target and role. Input is read whole into memory at open, output and
 * random-write contents are gathered in memory and replace the target only at FileClose, while
 * append and random-read work straight on a descriptor. FileOpen has to fill a slot before the
 * calls that take a number can use it, and FileClose or FileAbandon frees it again. Names given to
 * FileOpen go through ResolvePath, which finds files written in another case. A few helpers work
 * by path alone and hand back an errno value instead of raising.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/platform_state.h"
#include "platform/safe_file.h"

namespace {

// The file number is the index itself, hence the one extra slot: numbers start at 1 and slot 0
// stays empty.
std::array<std::unique_ptr<OpenFile>, kMaxFiles + 1>& Files() { return CurrentPlatform().files; }

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat, so a link whose target is gone still counts as present and ResolvePath keeps that name
  // instead of searching for another case.
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of `dir` whose name equals `name` ignoring case, if any; the
// first in sorted order, so the choice does not depend on the directory.
std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = readdir(d)) {
    // Of "Door.sys" and "DOOR.SYS" the second wins for "door.sys", since 'O' sorts before 'o'.
    // readdir's own order is arbitrary.
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (!found || *found > e->d_name)) {
      found = e->d_name;
    }
  }
  closedir(d);
  return found;
}

int OpenErrorNumber(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENAMETOOLONG: return kBadFileName;
    default: return kPathFileAccessError;
  }
}

OpenFile& Get(int number) {
  // The range test comes first because it guards the index into the array.
  if (number < 1 || number > kMaxFiles || !Files()[number]) RaiseError(kBadFileNumber);
  return *Files()[number];
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the bytes; the loop goes on with what is left. On false, errno
    // is still that of the failed write, and FilePrint and FileWriteNew read it.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Text and the old contents of records are read up to this: a drop file, a
// configuration, a score list or a display file is kilobytes, and a huge
// or endless file must not take the machine's memory.
constexpr size_t kReadLimit = 1 << 20;

int ReadErrorNumber(int err) {
  switch (err) {
    case EIO: return kDeviceIoError;
    case ENODEV:  // a FIFO, a device or a socket is not a file to read
    case EISDIR: return kPathFileAccessError;
    case ELOOP: return kFileNotFound;  // a link where none is followed
    default: return OpenErrorNumber(err);
  }
}

// The system's words, or the door's where they would mislead the sysop.
std::string ReadReason(int err) {
  switch (err) {
    case ENODEV: return "not a regular file";
    case ELOOP: return "a link, which is not followed here";
    default: return std::strerror(err);
  }
}

// The file's failure, told with the role its opener gave it.
[[noreturn]] void Fail(const OpenFile& f, int number, std::string_view operation,
                       std::string reason) {
  RaiseFileError(number, {std::string(operation), f.name, f.target, std::move(reason), f.role});
}

[[noreturn]] void Fail(const OpenFile& f, int number, std::string_view operation, int err) {
  Fail(f, number, operation, std::strerror(err));
}

// All of a regular file, up to the bound, into `f.data`.
void ReadWhole(OpenFile& f, bool followLinks) {
  const int fd = OpenRegularFile(f.target, O_RDONLY, false, followLinks);
  if (fd < 0) Fail(f, ReadErrorNumber(-fd), "open", ReadReason(-fd));
  const int err = ReadBounded(fd, kReadLimit, f.data);
  // Closed before the error is looked at: Fail throws, and the descriptor is held only in this
  // local.
  close(fd);
  if (err) Fail(f, ReadErrorNumber(err), "read", ReadReason(err));
}

void OpenInput(OpenFile& f, bool followLinks) {
  ReadWhole(f, followLinks);
  // A 0x1A byte ends the text, as in DOS files. Without one, find gives npos and min picks the
  // size. For the four bytes "AB", 0x1A, "C" the end is 2, while `data` keeps all four.
  f.end = std::min(f.data.find('\x1a'), f.data.size());
}

// Differs from OpenErrorNumber in ENOENT: a replacement needs no old file, so what is missing is
// the directory, and the error is path not found.
int ReplaceErrorNumber(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kPathNotFound;
    case EISDIR: return kPathFileAccessError;
    default: return OpenErrorNumber(err);
  }
}

// The new contents go to a file beside the target (or, where that cannot
// keep the old file, into it); closing puts them in place.
void OpenReplacement(OpenFile& f, bool keepOld) {
  if (const int err = BeginReplace(f.target, f.replacement)) {
    // A refusal in words says more than the errno text, so it goes first.
    if (!f.replacement.refusal.empty()) {
      Fail(f, ReplaceErrorNumber(err), "write", f.replacement.refusal);
    }
    Fail(f, ReplaceErrorNumber(err), "write", err);
  }
  // The old contents, from the file a trusted link led to.
  if (keepOld && f.replacement.hadOld) {
    const std::string named = f.target;
    // ReadWhole reads whatever `target` names, so it is pointed at the replacement's path for this
    // one call and put back afterwards; later messages then name the file as it was opened. No
    // link is followed, as the path has already been led to its end.
    f.target = f.replacement.path;
    ReadWhole(f, false);
    f.target = named;
  }
}

void Discard(OpenFile& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
  // Runs for files of all modes, so AbandonReplace has to accept a replacement that was never
  // begun.
  AbandonReplace(f.replacement);
}

// Puts the new contents in place; the old file stays whole when anything
// fails.
void Commit(OpenFile& f) {
  if (const int err = FinishReplace(f.replacement, f.data)) {
    Fail(f, kDeviceIoError, "write", err);
  }
}

// The line at `pos` without its end (CR LF, a lone LF or a lone CR);
// `pos` moves past the end.
std::string NextLine(const std::string& data, size_t& pos, size_t end) {
  size_t stop = pos;
  while (stop < end && data[stop] != '\r' && data[stop] != '\n') ++stop;
  std::string line = data.substr(pos, stop - pos);
  // CR LF is tested before the single characters, or it would count as two line ends. "A\r\nB\rC"
  // gives "A" (pos 3), "B" (pos 5) and "C" (pos 6). A line end at the very end of the data adds no
  // empty line after it.
  if (stop < end && data[stop] == '\r' && stop + 1 < end && data[stop + 1] == '\n') {
    stop += 2;
  } else if (stop < end) {
    stop += 1;
  }
  pos = stop;
  return line;
}

}  // namespace

// Only finds a number, without reserving it: two calls with no FileOpen between them return the
// same one.
int FreeFile() {
  for (int n = 1; n <= kMaxFiles; ++n) {
    if (!Files()[n]) return n;
  }
  RaiseError(kTooManyFiles);
}

// A NUL would cut the name short at the system call: a different file.
static bool BadName(std::string_view path) {
  return path.empty() || path.find('\0') != std::string_view::npos;
}

void FileOpen(int number, std::string_view path, FileMode mode, int recordLength) {
  if (number < 1 || number > kMaxFiles) RaiseError(kBadFileNumber);
  if (Files()[number]) RaiseError(kFileAlreadyOpen);
  if (BadName(path)) RaiseError(kBadFileName);
  OpenFile f;
  f.mode = mode;
  f.name = path;
  f.target = ResolvePath(path);
  f.role = ErrorRole();
  // At least 1, because FileGetRecord divides by it.
  f.recordLength = std::max(1, recordLength);
  switch (mode) {
    case FileMode::kInput: OpenInput(f, true); break;
    case FileMode::kInputNoLink:
      OpenInput(f, false);
      // From here on it is ordinary input; FileLineInput, FileEof and FileLength test for kInput
      // alone.
      f.mode = FileMode::kInput;
      break;
    case FileMode::kOutput: OpenReplacement(f, false); break;
    case FileMode::kRandomWrite: OpenReplacement(f, true); break;
    case FileMode::kAppend:
      // A log appended to is never a link: it would add to its target.
      f.fd = OpenRegularFile(f.target, O_WRONLY | O_APPEND, true, false);
      if (f.fd < 0) {
        // The open may create the file, so ENOENT means its directory is missing, not the log.
        Fail(f, -f.fd == ENOENT ? kPathNotFound : ReadErrorNumber(-f.fd), "append to",
             ReadReason(-f.fd));
      }
      break;
    case FileMode::kRandomRead:
      f.fd = OpenRegularFile(f.target, O_RDONLY, false, true);
      if (f.fd < 0) {
        Fail(f, ReadErrorNumber(-f.fd), "open", ReadReason(-f.fd));
      }
      break;
  }
  // The slot is filled last: an open that raises leaves the number free.
  Files()[number] = std::make_unique<OpenFile>(std::move(f));
}

std::string FileLineInput(int number) {
  OpenFile& f = Get(number);
  if (f.mode != FileMode::kInput) RaiseError(kBadFileMode);
  if (f.pos >= f.end) {
    Fail(f, kInputPastEnd, "read", "it ends after line " + std::to_string(f.linesRead));
  }
  ++f.linesRead;
  return NextLine(f.data, f.pos, f.end);
}

bool FileEof(int number) {
  OpenFile& f = Get(number);
  if (f.mode != FileMode::kInput) RaiseError(kBadFileMode);
  return f.pos >= f.end;
}

// Output text stays in memory until FileClose, so FileAbandon can still drop it. Appended text is
// written at once and cannot be taken back.
void FilePrint(int number, std::string_view text) {
  OpenFile& f = Get(number);
  if (f.mode == FileMode::kOutput) {
    f.data.append(text);
  } else if (f.mode == FileMode::kAppend) {
    if (!WriteAll(f.fd, text)) Fail(f, kDeviceIoError, "append to", errno);
  } else {
    RaiseError(kBadFileMode);
  }
}

void FilePrintLine(int number, std::string_view text) {
  std::string line(text);
  // Joined first, so that text and line end reach an appended file in one write where the system
  // takes it whole, not in two that another process could write between.
  line += "\r\n";
  FilePrint(number, line);
}

long FileLength(int number) {
  OpenFile& f = Get(number);
  if (f.mode == FileMode::kInput || f.mode == FileMode::kOutput ||
      f.mode == FileMode::kRandomWrite) {
    // Counts all bytes held, also those after a 0x1A where reading lines stops.
    return static_cast<long>(f.data.size());
  }
  struct stat st {};
  if (fstat(f.fd, &st) != 0) Fail(f, kDeviceIoError, "read", errno);
  return static_cast<long>(st.st_size);
}

std::string FileGetRecord(int number, long record) {
  OpenFile& f = Get(number);
  if (record < 1) RaiseError(kBadRecordNumber);
  const long length = f.recordLength;
  // Keeps the offset below from overflowing. Records count from 1: record 3 of length 128 starts
  // at byte 256.
  if (record > LONG_MAX / length) RaiseError(kBadRecordNumber);
  // Starts as all NULs, so a record cut short by the end of the file comes back padded to full
  // length, and one wholly past it as NULs, with no error.
  std::string bytes(static_cast<size_t>(length), '\0');
  const long offset = (record - 1) * length;
  if (f.mode == FileMode::kRandomRead) {
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = pread(f.fd, bytes.data() + got, bytes.size() - got,
                              static_cast<off_t>(offset) + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(f, kDeviceIoError, "read", errno);
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
  } else if (f.mode == FileMode::kRandomWrite) {
    // Also keeps the subtraction below from wrapping round for a record past the end.
    if (static_cast<size_t>(offset) < f.data.size()) {
      const size_t n = std::min(bytes.size(), f.data.size() - static_cast<size_t>(offset));
      bytes.replace(0, n, f.data, static_cast<size_t>(offset), n);
    }
  } else {
    RaiseError(kBadFileMode);
  }
  return bytes;
}

void FilePutRecord(int number, long record, std::string_view bytes) {
  OpenFile& f = Get(number);
  if (f.mode != FileMode::kRandomWrite) RaiseError(kBadFileMode);
  // The upper bound limits how far one record number can make the buffer grow.
  if (record < 1 || record > (1L << 20)) RaiseError(kBadRecordNumber);
  if (static_cast<long>(bytes.size()) > f.recordLength) RaiseError(kFieldOverflow);
  const size_t offset = static_cast<size_t>((record - 1) * f.recordLength);
  // A gap is filled with NULs: 4 bytes put as record 3 of length 10 into an empty file make 24
  // bytes, the first 20 of them NUL. Bytes shorter than the record leave the rest of an existing
  // one as it was.
  if (f.data.size() < offset + bytes.size()) f.data.resize(offset + bytes.size(), '\0');
  f.data.replace(offset, bytes.size(), bytes);
}

void FileClose(int number) {
  if (number < 1 || number > kMaxFiles || !Files()[number]) return;
  // Taken out of its slot before the commit, so the number is free again even when Commit raises.
  // A number that is not open is quietly ignored, which FileCloseAll relies on.
  OpenFile f = std::move(*Files()[number]);
  Files()[number].reset();
  if (f.mode == FileMode::kOutput || f.mode == FileMode::kRandomWrite) {
    Commit(f);
  } else if (f.fd >= 0) {
    close(f.fd);
  }
}

void FileAbandon(int number) {
  if (number < 1 || number > kMaxFiles || !Files()[number]) return;
  Discard(*Files()[number]);
  Files()[number].reset();
}

void FileCloseAll() {
  // In ascending order; a commit that fails raises out of the loop, and the higher numbers are
  // then still open.
  for (int n = 1; n <= kMaxFiles; ++n) FileClose(n);
}

void FileAbandonAll() {
  for (auto& slot : Files()) {
    if (slot) Discard(*slot);
    slot.reset();
  }
}

// On failure `lines` is empty and `bytes` is 0. On success `bytes` is the size of all that was
// read, even where a 0x1A ends the lines sooner.
int FileReadLines(std::string_view path, std::vector<std::string>& lines, size_t& bytes) {
  lines.clear();
  bytes = 0;
  if (BadName(path)) return ENOENT;
  std::string data;
  if (const int err = ReadRegularFile(ResolvePath(path), kReadLimit, data, false)) return err;
  bytes = data.size();
  const size_t end = std::min(data.find('\x1a'), data.size());
  for (size_t pos = 0; pos < end;) lines.push_back(NextLine(data, pos, end));
  return 0;
}

bool FileExistsHere(std::string_view path) {
  if (BadName(path)) return false;
  struct stat st {};
  // lstat: a link does not count here, even one that leads to a regular file. FileExists follows
  // links and accepts whatever is not a directory.
  return lstat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileExists(std::string_view path) {
  if (BadName(path)) return false;
  struct stat st {};
  return stat(ResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Looks at the name exactly as given, without the case-blind search. The other fields are filled
// in only when the call succeeds.
FileStatus FileStatusOf(std::string_view path, bool followLink) {
  const std::string name(path);
  struct stat st {};
  FileStatus status;
  if ((followLink ? stat(name.c_str(), &st) : lstat(name.c_str(), &st)) != 0) {
    status.error = errno;
    return status;
  }
  status.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
                : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                : S_ISCHR(st.st_mode) ? FileKind::kCharDevice
                : S_ISLNK(st.st_mode) ? FileKind::kLink
                                      : FileKind::kOther;
  status.owner = st.st_uid;
  // The permission bits with set-user-ID, set-group-ID and sticky; the file type is masked off.
  status.mode = st.st_mode & 07777;
  status.modified = st.st_mtim;
  return status;
}

NewFileResult FileWriteNew(std::string_view path, std::string_view bytes, mode_t mode) {
  const std::string name(path);
  NewFileResult result;
  const int fd = OpenRegularFile(name, O_WRONLY | O_EXCL, true, false, mode);
  if (fd < 0) {
    result.error = -fd;
    return result;
  }
  // Set before writing, so `created` with an error means the file was made here and then failed,
  // while an error without it means it could not be made, for instance because the name was taken.
  result.created = true;
  // errno is saved before close, which could change it. The fsync brings write errors to light
  // that would otherwise show only later.
  if (!WriteAll(fd, bytes) || fsync(fd) != 0) result.error = errno;
  close(fd);
  if (result.error != 0) unlink(name.c_str());
  return result;
}

std::string WorkingDirectory() {
  // With a null buffer the C library allocates one of the right size, which has to be freed here.
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) return {};
  std::string dir = cwd;
  std::free(cwd);
  return dir;
}

std::string ResolvePath(std::string_view path) {
  std::string written(path);
  // The exact name wins, and so does an exact part in the walk below. "/bbs/node1/door.sys" is
  // searched part by part only when it does not exist as written.
  if (written.empty() || Exists(written)) return written;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= written.size()) {
    const size_t slash = std::min(written.find('/', start), written.size());
    // Skips the empty parts that doubled or trailing slashes leave.
    if (slash > start) parts.push_back(written.substr(start, slash - start));
    start = slash + 1;
  }
  std::string current = written[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string candidate = Join(current, parts[i]);
    if (Exists(candidate)) {
      current = candidate;
      continue;
    }
    if (auto found = FindIgnoringCase(current, parts[i])) {
      current = Join(current, *found);
      continue;
    }
    // Nothing matches from here on: the rest stays as written.
    for (size_t j = i; j < parts.size(); ++j) current = Join(current, parts[j]);
    // A part once chosen is not reconsidered: if "node1" exists but lacks the file, a sibling
    // "NODE1" is not tried.
    return current;
  }
  return current;
}
