// The services in use: main installs the Linux ones, tests their doubles.
// Only the run-time procedures look them up here.
#pragma once

#include "platform/services.h"

struct Host {
  Clock* clock = nullptr;
  SerialPort* port = nullptr;
  Console* console = nullptr;
  Shell* shell = nullptr;
  Waiter* waiter = nullptr;
  // The machine's syslog socket the call log also goes to; none in tests
  // that run the door in-process.
  const char* syslogSocket = nullptr;
};

// The services of the call's value (runtime_state.h).
Host& CurrentHost();
// Puts other services in that value (a test swaps one mid-call).
void InstallHost(const Host& host);
