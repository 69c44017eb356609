// One run-time event: its handler and whether it is armed, waiting or
// running. Shared by the key traps and the other events.
#pragma once

using EventHandler = void (*)();

struct Event {
  EventHandler handler = nullptr;
  bool on = false;
  bool pending = false;
  bool running = false;

  bool Servable() const { return pending && on && !running && handler; }
  // Switched off, it forgets that it was waiting.
  void Enable(bool enable) {
    on = enable;
    if (!on) pending = false;
  }
  // Only an event that is on waits to be served.
  void Raise() {
    if (on) pending = true;
  }
  // Runs the handler to completion; the event is held while it runs.
  void Run() {
    pending = false;
    running = true;
    handler();
    running = false;
  }
};
