#include "platform/platform_state.h"

namespace {
// The one pointer to the call's value; the value itself is the call's.
PlatformState* installed = nullptr;
}  // namespace

PlatformState& CurrentPlatform() { return *installed; }

PlatformState* InstalledPlatform() { return installed; }

void InstallPlatform(PlatformState* state) { installed = state; }
