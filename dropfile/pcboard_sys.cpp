#include "dropfile/pcboard_sys.h"

#include "platform/events.h"

// Not supported yet.
void ReadPcboardSys() { RaiseError(5); }
void WritePcboardSys() { RaiseError(5); }
