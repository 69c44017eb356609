// The Linux services: the wall clock, the caller's line on a serial device,
// a pseudo-terminal or the door's own standard input and output, the
// sysop's terminal, the user's shell, and a waiter that sleeps in poll.
#pragma once

#include <termios.h>

#include <string>

#include "platform/services.h"

class LinuxClock : public Clock {
 public:
  LocalTime Now() override;
  double Monotonic() override;
};

// COM1-COM4 are /dev/ttyS0-3 unless ZELKVON_COMn names another device;
// the value "stdio" makes standard input and output the caller's line.
class LinuxSerialPort : public SerialPort {
 public:
  ~LinuxSerialPort() override;
  bool Open(int port, int dataBits, int parity, long rate, int flow) override;
  void Close() override;
  void Flush() override;
  int Waiting() override;
  int Read() override;
  bool CarrierLost() override;
  bool Write(std::string_view bytes) override;
  HandleKind DescribeHandle(int fd) override;
  void UseHandle(int port, int fd) override;
  bool IsSocket() override;

  // True when ZELKVON_COMn says "stdio" for this port.
  static bool UsesStdio(int port);
  // The device of a port: ZELKVON_COMn, else /dev/ttyS(n-1).
  static std::string DevicePath(int port);
  int InputFd() const { return open_ ? inFd_ : -1; }
  // DCD can be read; the waiter must then look at it every tenth of a second.
  bool HasModemLines() const { return open_ && modemLines_; }
  bool IsOpen() const { return open_; }
  // Gives the line back as it was found, at the end of the program.
  void Release();

 private:
  // The descriptor that is the port's line without opening a device, or -1.
  int GivenFd(int port) const;
  void Fill();
  void MarkLost() { lost_ = true; }
  void Restore();

  int inFd_ = -1;
  int outFd_ = -1;
  bool open_ = false;
  bool stdio_ = false;
  bool saved_ = false;
  termios savedTermios_{};
  bool modemLines_ = false;
  bool lost_ = false;
  std::string buffer_;  // received bytes not yet read; kept across a reopen
  size_t head_ = 0;
  int handlePort_ = 0;
  int handleFd_ = -1;
};

// The sysop's terminal on standard input and output, when both are
// terminals and not the caller's line; headless otherwise.
class LinuxConsole : public Console {
 public:
  explicit LinuxConsole(bool attach);
  ~LinuxConsole() override;
  void PollKeys(std::vector<PcKey>& out) override;
  void Refresh(const Screen& screen) override;
  void Suspend() override;
  void Resume() override;

  bool Attached() const { return attached_; }
  int InputFd() const { return attached_ ? 0 : -1; }
  // Puts the terminal back as it was found.
  void Detach() override;

 private:
  void EnterRaw();
  void Send(const std::string& bytes);

  bool attached_ = false;
  bool raw_ = false;
  termios saved_{};
  Screen shown_;
  bool haveShown_ = false;
  int bellsShown_ = 0;
  KeyDecoder decoder_;
};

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

 private:
  Clock& clock_;
  LinuxConsole& console_;
  LinuxSerialPort& port_;
};
