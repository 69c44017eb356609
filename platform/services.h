// The services the door takes from its machine, each behind a narrow
// interface with a Linux implementation and a test double. The door never
// talks to these objects directly: the run-time procedures do (runtime/),
// so a test can swap every one of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "term/keys.h"
#include "term/screen.h"

struct LocalTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  double fraction = 0;  // of the current second
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  // Seconds that only ever grow; the timer event is scheduled on them.
  virtual double Monotonic() = 0;
};

// What an inherited descriptor is, for a line a board hands down.
enum class HandleKind { kClosed, kSocket, kTerminal, kOther };

// The caller's line. Received bytes are kept in a buffer between calls.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // port 1-4; false when the device cannot be opened.
  virtual bool Open(int port, int dataBits, int parity, long rate, int flow) = 0;
  virtual void Close() = 0;
  virtual void Flush() = 0;
  // Number of received bytes waiting (takes in what the line has).
  virtual int Waiting() = 0;
  // The next received byte, or -1 when none waits.
  virtual int Read() = 0;
  virtual bool CarrierLost() = 0;
  // Sends the bytes in order; false when the carrier went during the write.
  virtual bool Write(std::string_view bytes) = 0;
  virtual HandleKind DescribeHandle(int fd) = 0;
  // From the next Open on, `port` is the inherited descriptor `fd`.
  virtual void UseHandle(int port, int fd) = 0;
  // The open line is a network socket: it then speaks telnet.
  virtual bool IsSocket() = 0;
  // What the open line is, for the call log: "a telnet socket on
  // standard input and output", "the terminal /dev/ttyS0".
  virtual std::string LineText() { return "the port"; }
  // The line `port` names (without opening it) is the door's own
  // controlling terminal: a sysop playing at the console.
  virtual bool IsOwnTerminal(int port) {
    (void)port;
    return false;
  }
  // While a write waits for a line that takes nothing, `timeUp` is asked
  // now and then; once it turns true during the wait (the caller's time ran
  // out), the write ends as a lost carrier instead of waiting on.
  virtual void GiveUpWritesWhen(bool (*timeUp)()) { (void)timeUp; }
};

// The sysop's terminal: keys in, the local screen out.
class Console {
 public:
  virtual ~Console() = default;
  // Keys typed since the last poll; never blocks for long.
  virtual void PollKeys(std::vector<PcKey>& out) = 0;
  // Shows the screen (nothing when there is no terminal).
  virtual void Refresh(const Screen& screen) = 0;
  // The terminal in its normal mode for a shell, and back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Gives the terminal up for good: it has become the caller's line.
  virtual void Detach() = 0;
  // The call as a list of running doors shows it.
  virtual void Describe(int /*node*/, const std::string& /*caller*/, int /*timeLeft*/) {}
  // The next Refresh draws every cell again, on every terminal the sysop has.
  virtual void Redraw() {}
  // True once for each time a sysop's terminal that held the console went
  // away (closed, hung up, detached) since the last ask.
  virtual bool TakeLost() { return false; }
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the user's interactive shell on the local terminal until it exits.
  virtual void Run() = 0;
};

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Blocks at most `seconds`, returning early when a caller byte, a local
  // key or a hang-up signal arrives.
  virtual void WaitForInput(double seconds) = 0;
  // Blocks `seconds`; only a hang-up signal ends it early.
  virtual void Sleep(double seconds) = 0;
  // Blocks at most `seconds` for `lock`, which another process holds;
  // true once it is held here. A waiter that cannot wait in the kernel
  // sleeps and tries once more.
  virtual bool SleepOnLock(FileLock& lock, double seconds) {
    Sleep(seconds);
    return lock.TryAgain();
  }
  // The door has shown its prompt and now waits for an answer: what its
  // work freed may go back to the system before it does.
  virtual void Settle() {}
};
