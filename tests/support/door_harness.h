// Runs the door in-process on the test doubles: a scripted caller and
// sysop, a clock that moves only when the door waits, a scratch directory
// as the door's directory. The harness owns the run-time's state for the
// call; DoorState is one per process, so only one harness may exist at a
// time: a second one throws.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "state/door_state.h"
#include "term/screen.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_doubles.h"

struct RuntimeState;

class DoorHarness : public ScratchDir {
 public:
  DoorHarness();
  ~DoorHarness();
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  // Runs `body` until it returns or the program ends; true when it ended,
  // with the program's exit status in exitStatus (-1 when it did not end).
  bool Run(const std::function<void()>& body);
  // Run with the door's error trap armed as start-up arms it, for a unit
  // (a drop-file reader) that start-up calls after arming it.
  bool RunTrapped(const std::function<void()>& body);
  // Starts the whole door with this command line.
  bool RunDoor(const std::string& commandLine);

  // The script, step by step, taken while the door waits for input.
  DoorHarness& Caller(std::string_view bytes);
  DoorHarness& Sysop(std::string_view terminalBytes);
  DoorHarness& Advance(double seconds);
  DoorHarness& Hangup();
  DoorHarness& Signal();
  DoorHarness& Then(std::function<void()> call);

  // Writes DOOR.SYS from `lines` and a configuration naming it, and makes
  // that configuration the command line, ready for DoorInit.
  void PrepareDoorSys(const std::vector<std::string>& lines);
  // PrepareDoorSys with the standard caller, local or on COM1.
  void PrepareCaller(bool remote);

  const Screen& screen() const;
  // The rows 1-25 as text, for a failure message.
  std::string ScreenDump() const;

  int exitStatus = -1;
  // The sysop's line about what stopped the door, as standard error gets it.
  std::string notice;
  FakeClock clock;
  FakePort port;
  FakeConsole console;
  FakeShell shell;
  ScriptWaiter waiter{clock, port, console};

 private:
  std::unique_ptr<RuntimeState> runtime_;  // the call's run-time state
  std::string previousDir_;
};

// Terminal bytes of the sysop's keys, as an xterm sends them.
namespace term {
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF3 = "\x1bOR";
inline constexpr std::string_view kF4 = "\x1bOS";
inline constexpr std::string_view kF5 = "\x1b[15~";
inline constexpr std::string_view kF7 = "\x1b[18~";
inline constexpr std::string_view kF8 = "\x1b[19~";
inline constexpr std::string_view kF9 = "\x1b[20~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kAltX = "\x1bx";
inline constexpr std::string_view kAltN = "\x1bn";
}  // namespace term
