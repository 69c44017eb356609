// The game module: the door's identity, its start-up and the whole call.
#pragma once

// The door's title, version, file stem and idle limit into `door`.
void SetDoorIdentity();
// Runs one call from start-up to its end. Ends by EndProgram, never returns.
void ZelkvonMain();
