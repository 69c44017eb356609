// An exclusive lock shared by the door processes of every node. It is taken
// on a lock file of its own, which is never replaced or deleted: a lock on a
// file that gets renamed over would protect nothing.
#pragma once

#include <string_view>

// Holds the lock from construction until Close or destruction (also when a
// run-time error unwinds past it). Waiting for another holder blocks in the
// kernel. A lock file that cannot be created or locked is run-time error 70
// (permission denied) or 75 (path/file access error).
class FileLock {
 public:
  explicit FileLock(std::string_view path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  void Close();

 private:
  int fd_ = -1;
};
