// What the fuzz targets share: splitting the fuzzed bytes, and the checks
// every run makes of the local screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/screen.h"

// The bytes up to the first byte 0xFF, and the rest after it.
std::pair<std::string, std::string> SplitInput(const uint8_t* data, size_t size);
// The screen is 80x25 with the cursor and the text window inside it.
void CheckScreen(const Screen& screen);

#include <set>

class DoorHarness;

// After a reader ran: it returned (`ended` false), or it ended in one of
// the ways it may: a logged run-time error whose number is in `errors`,
// the "Error reading " message, or (when `silentEnd`) a quiet end.
void CheckReaderEnd(const DoorHarness& h, bool ended, const std::set<int>& errors,
                    bool silentEnd = false);
// The status rows keep their grey bars and status colours.
void CheckStatusRows(const Screen& screen);
