// An exclusive lock shared by the door processes of every node, also on
// other machines that share the door directory over NFS: a POSIX record
// lock of the open file description on a lock file of its own, which is
// never replaced or deleted (a lock on a file that gets renamed over would
// protect nothing).
#pragma once

#include <string>
#include <string_view>

// Opens the lock file and tries once to take the lock; Held says whether it
// did, TryAgain tries once more. Only WaitUpTo blocks: the caller decides how
// long to wait. The lock file must be a regular file at the name itself
// (never a link or a FIFO); one made here is readable and writable by the
// door's user and group only, since anyone who can open it can hold a lock
// on it. Released at Close or destruction (also when a run-time error
// unwinds past it). A lock file that cannot be opened is run-time error 70
// (permission denied) or 75 (path/file access error).
class FileLock {
 public:
  explicit FileLock(std::string_view path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return held_; }
  bool TryAgain();
  // Waits in the kernel until the lock is held or `seconds` have passed
  // (false); SIGALRM is this wait's own until it returns.
  bool WaitUpTo(double seconds);
  void Close();

 private:
  [[noreturn]] void Fail(int number, std::string reason) const;
  std::string name_;    // as the door named it, for the sysop's message
  std::string target_;  // the file that name led to
  std::string role_;    // what the lock file is to the door, as its opener said
  int fd_ = -1;
  bool held_ = false;
};
