// The one list of fuzz targets. Each row names the target's folder (its
// source is tests/fuzz/<folder>_fuzz.cpp, its corpus tests/fuzz/corpus/
// <folder>, its libFuzzer binary <folder>_fuzz) and its function. The fuzz
// build reads the rows from this file; the test binary replays the corpus
// through them and fails on a corpus folder or a source with no row.
#pragma once

#include <cstddef>
#include <cstdint>

#define ZELKVON_FUZZ_TARGETS(X)    \
  X(ansi, FuzzAnsi)                \
  X(callinfo, FuzzCallinfo)        \
  X(console_wire, FuzzConsoleWire) \
  X(door32_sys, FuzzDoor32Sys)     \
  X(door_sys, FuzzDoorSys)         \
  X(dorinfo, FuzzDorinfo)          \
  X(get_input, FuzzGetInput)       \
  X(keys, FuzzKeys)                \
  X(line_codec, FuzzLineCodec)     \
  X(pcboard, FuzzPcboard)          \
  X(proxy_header, FuzzProxyHeader) \
  X(rlogin, FuzzRlogin)            \
  X(screen_diff, FuzzScreenDiff)   \
  X(show_file, FuzzShowFile)       \
  X(top_ten, FuzzTopTen)

#define ZELKVON_DECLARE_FUZZ_TARGET(folder, function) int function(const uint8_t*, size_t);
ZELKVON_FUZZ_TARGETS(ZELKVON_DECLARE_FUZZ_TARGET)
#undef ZELKVON_DECLARE_FUZZ_TARGET
