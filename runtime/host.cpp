#include "runtime/host.h"

namespace {
Host installed;
}

Host& CurrentHost() { return installed; }

void InstallHost(const Host& host) { installed = host; }
