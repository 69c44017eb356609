// What the run-time procedures keep between one call of theirs and the
// next, in one value beside DoorState: the services in use, the platform's
// own state, the local screen, the keyboard and its traps, the events and
// the caller's line. The call owns it (main, or a test's harness) and puts
// it in place before anything runs; a new call starts from a new value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/platform_state.h"
#include "runtime/event.h"
#include "runtime/host.h"
#include "runtime/keyboard.h"
#include "term/ansi.h"
#include "term/caller_screen.h"
#include "term/keys.h"
#include "term/line_codec.h"
#include "term/screen.h"

// The local PC's screen and the ANSI console driver that paints on it (console.h).
struct LocalConsoleState {
  Screen screen;
  AnsiPainter painter;
};

// One key trap: its event and, for a user key, the key it takes.
struct KeyTrap {
  Event event;
  uint8_t shift = 0;
  uint8_t scan = 0;
  bool defined = false;
};

// The keyboard (keyboard.h): traps 1..22 and the keyboard buffer.
struct KeyboardState {
  std::array<KeyTrap, kLastUserTrap + 1> traps{};
  std::deque<PcKey> buffer;
  // Keys behind a trapped key whose last press is not yet served: they
  // wait for its handler, so a second press is a second event.
  std::deque<PcKey> held;
};

// The timer and the carrier-lost event (events.h).
struct EventState {
  Event timer;
  int timerPeriod = 0;
  double timerDue = 0;
  Event carrier;
  Event consoleLost;
  unsigned long served = 0;  // event points at which a handler ran
  // Set once a hang-up signal came; unlike the carrier event it cannot be
  // switched off, so the door always ends through its carrier-lost path.
  bool hangupForced = false;
  bool hangupServed = false;
};

// The caller's line (port.h).
struct PortState {
  bool isOpen = false;
  bool lineStarted = false;  // the codec is set up for this call's line
  Charset charset = Charset::kCp437;
  LineCodec codec;
  std::string received;  // the door's bytes, decoded, not yet read
  size_t head = 0;
  // The caller's screen as cells, while the output mode is diff.
  std::unique_ptr<CallerScreen> callerScreen;
};

struct RuntimeState {
  Host host;
  PlatformState platform;
  LocalConsoleState console;
  KeyboardState keyboard;
  EventState events;
  PortState port;
};

// The value the run-time procedures work on.
RuntimeState& CurrentRuntime();
// Makes `state` that value, its platform part included (nullptr: none),
// until another is installed.
void InstallRuntime(RuntimeState* state);
