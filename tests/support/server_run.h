// The built door run as a game server (`zelkvon --serve`) on a settings
// file in a scratch directory, its standard error read as it comes, and
// callers that play over a socket as a board's RLogin client would.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"

class ServerRun {
 public:
  // Starts the server on `settings` (a path, left as it is); `env` adds
  // NAME=value entries to its environment, over inherited ones, and so do
  // the tests' own socket places (XDG_RUNTIME_DIR, TMPDIR) unless `env`
  // names them.
  explicit ServerRun(const std::string& settings, const std::vector<std::string>& env = {});
  ~ServerRun();  // SIGKILL and reap, if it still runs
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;

  pid_t pid() const { return pid_; }
  // The port a listener took ("rlogin", "telnet"); 0 when it has none
  // (waits for the start-up lines).
  int Port(const std::string& kind);
  // Its standard error so far, read as it comes (a server whose standard
  // error nobody reads would stop at its next line).
  std::string Log() const;
  // Reads standard error until `text` has appeared `count` times in all;
  // false when `seconds` ran out or the server closed it first.
  bool WaitForLog(const std::string& text, int count = 1, double seconds = 30);
  void Signal(int sig);
  // Its exit status (128 + the signal), or -1 when `seconds` ran out.
  int WaitExit(double seconds);

 private:
  void Drain();
  pid_t pid_ = -1;
  int err_ = -1;
  int status_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable grew_;
  std::string log_;
  bool closed_ = false;     // the pipe's end: nobody holds it open now
  int stop_[2] = {-1, -1};  // a byte here ends the reader
  std::thread reader_;
};

// A door directory "door" in `dir` with the bundled display files.
std::string LayOutDoor(const ScratchDir& dir);
// Lines of `log` that hold `text`.
std::vector<std::string> LogLines(const std::string& log, const std::string& text);
// How many times `text` occurs in `bytes`.
int Count(const std::string& bytes, const std::string& text);
// A free TCP port on 127.0.0.1 chosen by the kernel, with its listening socket,
// for a program that takes a listening descriptor (haproxy's fd@N).
int ListeningSocket(int& port);

// Callers over RLogin, any number at once on one thread: each sends the
// handshake, answers the door's cursor query, plays one hand of 10 and
// quits without looking at the list. A caller may be held at the menu
// until it is let go.
struct ScriptedCall {
  std::string secret;
  std::string name;
  std::string source;  // the address to call from ("" lets the kernel choose)
  int port = 0;
  bool hold = false;  // wait at the first menu until Release
  // Start with a PROXY header ("v1" or "v2") naming `source` as the caller,
  // sent from 127.0.0.1 as a balancer would.
  std::string proxy;

  enum class Step { kIdle, kAck, kMenu, kHeld, kWager, kOutcome, kMenuAgain, kOffer, kEnd, kDone };
  Step step = Step::kIdle;
  int fd = -1;
  std::string received;
  std::string refusal;       // the text after \1, when refused
  int result = 0;            // +10, 0 or -10 after the hand
  bool lostCarrier = false;  // the line closed before the call was done
  int answered = 0;          // cursor queries answered
};

class CallerSwarm {
 public:
  ~CallerSwarm();
  // Connects every call (sends its handshake at once).
  void Start(std::vector<ScriptedCall>& calls);
  // Runs the calls until `done` says so or `seconds` ran out (false).
  bool RunUntil(std::vector<ScriptedCall>& calls, bool (*done)(const std::vector<ScriptedCall>&),
                double seconds);
  static void Release(std::vector<ScriptedCall>& calls);
  static bool AllHeldOrOver(const std::vector<ScriptedCall>& calls);
  // Every call has had the server's answer to its handshake (or is over).
  static bool AllAnswered(const std::vector<ScriptedCall>& calls);
  static bool AllOver(const std::vector<ScriptedCall>& calls);

 private:
  void Step(ScriptedCall& call);
};
