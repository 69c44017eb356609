#include "runtime/host.h"

#include "runtime/runtime_state.h"

namespace {
// The one pointer to the call's value; the value itself is the call's.
RuntimeState* installed = nullptr;
}  // namespace

RuntimeState& CurrentRuntime() { return *installed; }

void InstallRuntime(RuntimeState* state) {
  installed = state;
  InstallPlatform(state ? &state->platform : nullptr);
}

Host& CurrentHost() { return CurrentRuntime().host; }

void InstallHost(const Host& host) { CurrentRuntime().host = host; }
