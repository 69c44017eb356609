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
  // Runs the handler to completion; the event is held while it runs.
  void Run() {
    pending = false;
    running = true;
    handler();
    running = false;
  }
};
