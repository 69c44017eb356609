#include "dropfile/dorinfo_def.h"

#include "platform/events.h"

// Not supported yet.
void ReadDorinfo() { RaiseError(5); }
void WriteDorinfo() { RaiseError(5); }
