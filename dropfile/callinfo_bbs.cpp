#include "dropfile/callinfo_bbs.h"

#include "platform/events.h"

// Not supported yet.
void ReadCallinfo() { RaiseError(5); }
void WriteCallinfo() { RaiseError(5); }
