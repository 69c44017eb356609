// Reading and replacing files in a directory that other users may write:
// nothing here follows a link at the final name, blocks on a FIFO or
// reads without a bound. Results are errno values (0 = done), so the file
// service can turn them into its run-time errors.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads a regular file, at most `limit` bytes of it (the rest is left
// unread). The open never blocks; a FIFO, device or socket is ENODEV, a
// directory EISDIR, and with `followLinks` false a link is ELOOP.
int ReadRegularFile(const std::string& path, size_t limit, std::string& out, bool followLinks);
// The reading half of it, from an open descriptor (left open).
int ReadBounded(int fd, size_t limit, std::string& out);

// Opens a regular file for reading or appending without blocking and
// without following a link at its name; creates it (`createMode` less the
// umask) when `create`. The descriptor, or -errno.
int OpenRegularFile(const std::string& path, int accessFlags, bool create, bool followLinks,
                    mode_t createMode = 0666);

// Puts `bytes` in place of the file at `path`. A new file is written beside
// it under an unpredictable name (created exclusively, never through a
// link), given the old file's owner, group and mode (less setuid, setgid and
// sticky), synced and renamed over it; a link at `path` is replaced, never
// followed, unless the door's own user or root owns it: then the file it
// leads to (a regular file) is the one replaced by the same rules. When
// the new file cannot be made there or cannot take the old
// owner, the old file is rewritten in place: written whole, synced, and only
// then cut to the new length. Where the old file cannot be written either
// but the directory takes a new one, the new file is the door's user's (in
// the old group where that user belongs to it), with the old mode.
int ReplaceFile(const std::string& path, std::string_view bytes);

// The same in two steps, so that a file that cannot be written is known
// when it is opened: BeginReplace makes the new file (or opens the old one
// to rewrite), FinishReplace puts the bytes in place. Dropped unfinished,
// nothing of it stays.
struct Replacement {
  Replacement() = default;
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  ~Replacement();

  int dirFd = -1;
  int fd = -1;
  std::string base;
  std::string temp;  // the new file's name in the directory; empty in place
  bool inPlace = false;
  bool hadOld = false;
  struct stat old {};
  mode_t mode = 0;
  std::string path;     // the file replaced: the name, or where trusted links led
  std::string refusal;  // why the name was refused, when the system has no words for it
};
int BeginReplace(const std::string& path, Replacement& r);
int FinishReplace(Replacement& r, std::string_view bytes);
void AbandonReplace(Replacement& r);

// Removes the replacement files that a door killed while writing left
// beside each of `paths`, reading each of their directories once.
void RemoveLeftoverReplacements(const std::vector<std::string>& paths);

// The replacement name pattern's parts, for tests: "." + name + infix ...
// suffix.
inline constexpr std::string_view kReplacementInfix = ".zv";
inline constexpr std::string_view kReplacementSuffix = "~";
