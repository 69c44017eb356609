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
};

Host& CurrentHost();
void InstallHost(const Host& host);
