/*
 * Keeps one process-wide Host that callers reach by reference, and a reset that drops open files
 * without writing them.
 */
#include "platform/host.h"

#include "platform/console.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/port.h"
#include "platform/signals.h"

namespace {
Host installed;
}

Host& CurrentHost() { return installed; }

void InstallHost(const Host& host) { installed = host; }

void ResetPlatform() {
  ResetEvents();
  ResetConsole();
  ResetPort();
  FileAbandonAll();
  ClearHangupSignal();
}
