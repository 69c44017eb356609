// Runs the built door as a board would: a separate process whose caller's
// line is a pseudo-terminal (through ZELKVON_COM1, or as its own standard
// input and output), and, if asked, another pseudo-terminal as the sysop's
// local terminal.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Removes the console socket a door on `config` (its command line, from
// `dir`) left as user `uid` in `socketDir`, when it was killed: only that
// one, and only while nobody listens on it.
void RemoveDeadDoorSocket(const std::string& socketDir, const std::string& dir,
                          const std::string& config, uid_t uid);

class PtyDoor {
 public:
  // kSocket: a loopback TCP connection, the door's end on its standard
  // input and output (or on `lineHandle`), the caller's end held here or
  // by a telnet client. kTelnetTo: no door of its own; Debian's telnet
  // client calls `telnetPort` on the loopback, where a service (inetd,
  // xinetd) starts the door, and the client is the process waited for.
  enum class Line { kCom1Device, kStdio, kNone, kSocket, kTelnetTo };
  struct Options {
    std::string dir;     // the door's directory (its working directory)
    std::string config;  // the command line
    Line line = Line::kCom1Device;
    bool sysopTerminal = false;  // a pty as the door's own terminal
    int sysopRows = 25;          // its size
    int sysopCols = 80;
    bool answerCursorQuery = true;
    std::vector<std::string> env;  // extra NAME=value entries
    long fileSizeLimit = 0;        // RLIMIT_FSIZE in bytes for the door; 0 leaves it
    // Run the door as nobody (uid and gid 65534) when the tests run as root,
    // so that permission bits bind it; otherwise it keeps the tests' user.
    bool unprivileged = false;
    // kSocket: the descriptor the door finds its end on (as a board hands a
    // socket down); -1 puts it on standard input and output.
    int lineHandle = -1;
    // kSocket: Debian's telnet client on a pseudo-terminal is the caller's end.
    bool telnetClient = false;
    int telnetPort = 0;  // kTelnetTo
    // ZELKVON_COM1 names the sysop's terminal, the door's own (with
    // sysopTerminal and Line::kNone).
    bool com1IsSysopTerminal = false;
    // Words before the door's own command line (a program that runs it).
    std::vector<std::string> wrapper;
    // The door's program, when not the built door itself.
    std::string program;
    // The door's standard error goes to this file (created anew) instead
    // of /dev/null, when set.
    std::string stderrPath;
    // A descriptor of the test's handed down to the door at number
    // `handDownAt` (as a board hands down a line); -1 for none.
    int handDown = -1;
    int handDownAt = -1;
  };
  static Options For(std::string dir, std::string config, Line line = Line::kCom1Device) {
    Options o;
    o.dir = std::move(dir);
    o.config = std::move(config);
    o.line = line;
    return o;
  }

  explicit PtyDoor(Options options);
  ~PtyDoor();
  PtyDoor(const PtyDoor&) = delete;
  PtyDoor& operator=(const PtyDoor&) = delete;

  // The caller's side of the line.
  void Send(std::string_view bytes);
  // Takes in what the door sends on both terminals until `ready` holds
  // (true) or the timeout passed (false). `ready` is asked at once and
  // again after every arrival, never on a timer of its own.
  bool WaitUntil(const std::function<bool()>& ready, double timeoutSeconds = 10);
  // Reads what the door sends until `needle` has arrived at or after
  // `from` (true) or the timeout passed (false). Everything read stays in
  // received().
  bool WaitFor(std::string_view needle, double timeoutSeconds = 10, size_t from = 0);
  const std::string& received() const { return received_; }
  // Closes the caller's side: the line hangs up.
  void HangUp();
  // The caller's end of the line (-1 after a hang-up), for one poll over
  // many doors, and a read of whatever is waiting on it now.
  int LineFd() const { return lineMaster_; }
  void Drain() { Pump(0); }

  // The sysop's terminal (its pty master, -1 without one).
  int SysopFd() const { return sysopMaster_; }
  void SendSysop(std::string_view bytes);
  bool WaitForSysop(std::string_view needle, double timeoutSeconds = 10);
  // Resizes the sysop's terminal, as a window would (the door gets SIGWINCH).
  void ResizeSysop(int rows, int cols);
  const std::string& sysopReceived() const { return sysopReceived_; }

  void Kill(int signal);
  // The exit status once the door ended within the timeout, else -1.
  int WaitExit(double timeoutSeconds = 10);
  // The same without reading the lines meanwhile, as a caller who has
  // stopped reading.
  int WaitExitUnread(double timeoutSeconds);
  pid_t pid() const { return pid_; }

 private:
  void Pump(double timeoutSeconds);

  Options options_;
  int lineMaster_ = -1;
  int sysopMaster_ = -1;
  pid_t telnetPid_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::string received_;
  std::string sysopReceived_;
  size_t queryScan_ = 0;  // received_ is searched for queries from here
  // Where the door publishes its console: its runtime directory's.
  std::string socketDir_;
};

// The path of the built door.
std::string DoorBinary();
// A pseudo-terminal master of `rows` x `cols`; `slavePath` names its other end.
int OpenPtyMaster(std::string& slavePath, int rows = 25, int cols = 80);
// In a child just forked: a session of its own with `slavePath` as its
// controlling terminal and its standard input, output and error (so a
// resize reaches it as SIGWINCH); exits 126 when the terminal cannot open.
void TakeTerminal(const std::string& slavePath);
// Seconds on the monotonic clock, for the harness's own time-outs.
double SteadySeconds();
// Calls `pump` with what is left of the time (0.2 s at a time) until
// `done` holds; false when `timeoutSeconds` ran out first.
bool PumpUntil(const std::function<bool()>& done, double timeoutSeconds,
               const std::function<void(double)>& pump);
