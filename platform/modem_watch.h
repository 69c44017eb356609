// Carrier detect on a serial line with modem lines, watched without
// polling: a helper thread blocks in the driver until DCD changes and then
// wakes the door's wait through a descriptor the wait polls. The door
// itself stays single-threaded: the thread only records the line's state.
#pragma once

#include <atomic>
#include <memory>

// The driver's modem-line calls, so a test can stand in for a UART.
class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // The TIOCM_* bits of the device; false when it has no modem lines.
  virtual bool Get(int fd, int& lines) = 0;
  // Blocks until a line in `mask` changes; false when the driver cannot
  // report changes (then DCD has to be looked at from time to time).
  virtual bool WaitChange(int fd, int mask) = 0;
  // Ends a WaitChange blocked in another thread, where that is possible.
  virtual void Cancel() {}
};

// TIOCMGET and TIOCMIWAIT.
ModemLines& SystemModemLines();

class ModemWatch {
 public:
  // Starts watching DCD of `fd` (the watch keeps its own descriptor).
  ModemWatch(ModemLines& lines, int fd);
  // The thread may still be blocked in the driver: it ends at the next
  // change of the lines, or with the program.
  ~ModemWatch();
  ModemWatch(const ModemWatch&) = delete;
  ModemWatch& operator=(const ModemWatch&) = delete;

  // False once the driver said it cannot report changes.
  bool Watching() const;
  bool Carrier() const;
  // Readable after every change the thread saw; poll it, then Drain.
  int WakeFd() const;
  void Drain();
  // Reads DCD now (after a reopen, say) and records it.
  void Refresh();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};
