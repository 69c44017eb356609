// The Linux services: the wall clock, the caller's line on a serial device,
// a pseudo-terminal or the door's own standard input and output, the
// sysop's terminal, the user's shell, and a waiter that sleeps in poll.
#pragma once

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/console_mirror.h"
#include "platform/modem_watch.h"
#include "platform/services.h"
#include "term/console_view.h"

class LinuxClock : public Clock {
 public:
  LocalTime Now() override;
  double Monotonic() override;

 private:
  time_t calendarSecond_ = -1;  // the second calendar_ was worked out for
  LocalTime calendar_;
};

// A descriptor the program was started with and the file it named then,
// so that a number the door reused since is not taken for it.
struct HandedDown {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};
// The descriptors open now: taken before the program opens any of its own,
// only one of these can be a line the board handed down.
std::vector<HandedDown> InheritedDescriptors();

// COM1-COM4 are /dev/ttyS0-3 unless ZELKVON_COMn names another device;
// the value "stdio" makes standard input and output the caller's line.
class LinuxSerialPort : public SerialPort {
 public:
  LinuxSerialPort() : LinuxSerialPort(SystemModemLines()) {}
  explicit LinuxSerialPort(ModemLines& lines) : lines_(lines) {}
  ~LinuxSerialPort() override;
  bool Open(int port, int dataBits, int parity, long rate, int flow) override;
  void Close() override;
  void Flush() override;
  int Waiting() override;
  int Read() override;
  bool CarrierLost() override;
  bool Write(std::string_view bytes) override;
  void GiveUpWritesWhen(bool (*timeUp)()) override { timeUp_ = timeUp; }
  // Only a descriptor of `handedDown` (InheritedDescriptors at the
  // program's start) can be taken for a caller's line.
  void TrustHandedDown(std::vector<HandedDown> handedDown) { handedDown_ = std::move(handedDown); }
  HandleKind DescribeHandle(int fd) override;
  void UseHandle(int port, int fd) override;
  bool IsSocket() override;
  bool IsOwnTerminal(int port) override;
  std::string LineText() override;

  // True when ZELKVON_COMn says "stdio" for this port.
  static bool UsesStdio(int port);
  // The device of a port: ZELKVON_COMn, else /dev/ttyS(n-1).
  static std::string DevicePath(int port);
  int InputFd() const { return open_ ? inFd_ : -1; }
  // DCD can be read but no change of it wakes a poll: the waiter must look
  // at it every tenth of a second.
  bool NeedsCarrierLook() const { return open_ && modemLines_ && !(watch_ && watch_->Watching()); }
  // Readable when the modem lines changed (-1 without a watch); poll it
  // beside InputFd and pass what it saw to Polled.
  int WakeFd() const { return open_ && watch_ ? watch_->WakeFd() : -1; }
  bool IsOpen() const { return open_; }
  // What a poll of InputFd (and WakeFd) saw. It stands until the door
  // next spends time without such a poll, so the input loop's turns after
  // it need not ask the line again.
  void Polled(short lineEvents, short wakeEvents);
  // Time passed without a poll of the line: what it last saw is stale.
  void Unpolled() { known_ = false; }
  // Gives the line back as it was found, at the end of the program.
  void Release();

 private:
  // The descriptor that is the port's line without opening a device, or -1.
  int GivenFd(int port) const;
  void Fill();
  bool ReadChunk();
  void MarkLost() { lost_ = true; }
  void OpenWriteSide();
  ssize_t WriteSome(std::string_view bytes);
  void Restore();

  ModemLines& lines_;
  std::vector<HandedDown> handedDown_;
  std::unique_ptr<ModemWatch> watch_;
  // A poll of the line told whether input waits (readable_) and the line
  // stands, and nothing since made that stale.
  bool known_ = false;
  bool readable_ = false;
  int inFd_ = -1;
  int outFd_ = -1;
  // Where writes go without blocking: a device opened here, a socket sent
  // to with MSG_DONTWAIT, or a handed-down line opened anew (a description
  // of the door's own, so the board's stays as it was).
  int writeFd_ = -1;
  bool writeOwned_ = false;
  bool outSocket_ = false;
  bool open_ = false;
  bool stdio_ = false;
  std::string path_;  // the device, so a reopen of it keeps the line held
  bool saved_ = false;
  termios savedTermios_{};
  bool modemLines_ = false;
  bool lost_ = false;
  bool (*timeUp_)() = nullptr;
  std::string buffer_;  // received bytes not yet read; kept across a reopen
  size_t head_ = 0;
  int handlePort_ = 0;
  int handleFd_ = -1;
};

// The sysop's terminal on standard input and output, when both are
// terminals and not the caller's line; headless otherwise. With a mirror,
// a terminal elsewhere can attach while the door has none of its own.
class LinuxConsole final : public Console {
 public:
  explicit LinuxConsole(bool attach);
  ~LinuxConsole() override;
  void PollKeys(std::vector<PcKey>& out) override;
  void Refresh(const Screen& screen) override;
  void Suspend() override;
  void Resume() override;
  void Describe(int node, const std::string& caller, int timeLeft) override;
  void Redraw() override;
  bool TakeLost() override;

  // The door's own terminal is in use.
  bool Attached() const { return attached_; }
  // Serves attaching terminals through `mirror` from now on.
  void Serve(ConsoleMirror* mirror);
  ConsoleMirror* Mirror() const { return mirror_; }
  // The descriptors the door's wait must watch for the sysop, and what the
  // wait found on them.
  void AddPollFds(std::vector<pollfd>& fds) const;
  void NoteReady(const std::vector<pollfd>& fds);
  // A wait that did not watch the terminal (a sleep): what the last poll
  // saw on it no longer holds.
  void Unpolled() { keysKnown_ = false; }
  // Puts the terminal back as it was found.
  void Detach() override;

 private:
  void EnterRaw();
  void Send(const std::string& bytes);
  void ReadSize();

  bool attached_ = false;
  bool raw_ = false;
  termios saved_{};
  ConsoleView view_;
  KeyDecoder decoder_;
  ConsoleMirror* mirror_ = nullptr;
  // What the wait's poll saw on the terminal, as the line's driver keeps
  // it: until the next wait, a look for keys needs no call of its own.
  bool keysKnown_ = false;
  bool keysReady_ = false;
  // The screen and its version the terminal was last drawn from.
  const Screen* drawn_ = nullptr;
  uint64_t drawnVersion_ = 0;
  bool lost_ = false;  // the door's own terminal went away
};

// The user's shell ($SHELL, else /bin/sh) in a process group of its own in
// the foreground of the terminal on standard input, so all of it can be
// ended at once; its pid, or -1.
pid_t StartShellInForeground();
// Hands the foreground of the terminal on standard input to a process
// group; a background caller must not be stopped for asking.
void GiveTerminalTo(pid_t group);

class LinuxShell : public Shell {
 public:
  LinuxShell(LinuxConsole& console, LinuxSerialPort& port) : console_(console), port_(port) {}
  void Run() override;

 private:
  LinuxConsole& console_;
  LinuxSerialPort& port_;
};

class LinuxWaiter : public Waiter {
 public:
  LinuxWaiter(Clock& clock, LinuxConsole& console, LinuxSerialPort& port)
      : clock_(clock), console_(console), port_(port) {}
  void WaitForInput(double seconds) override;
  void Sleep(double seconds) override;
  bool SleepOnLock(FileLock& lock, double seconds) override;
  // Gives the kernel back the heap pages freed since (a display file read
  // whole, a screen drawn): each node would hold its own while it waits.
  void Settle() override;
  // How long one poll of WaitForInput(seconds) may block.
  double PollSeconds(double seconds) const;

 private:
  Clock& clock_;
  LinuxConsole& console_;
  LinuxSerialPort& port_;
  std::vector<pollfd> fds_;  // kept, so a wait allocates nothing
};
