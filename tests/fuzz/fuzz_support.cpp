/*
 * Cuts fuzzed input into parts before a run and checks the screen or error log after it. A broken
 * rule aborts the process, so callers get no result to test.
 */
#include "tests/fuzz/fuzz_support.h"

#include "tests/fuzz/fuzz_target.h"

std::pair<std::string, std::string> SplitInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  // Only the first 0xFF cuts and is dropped: "a", 0xFF, "b", 0xFF, "c" gives "a" and "b", 0xFF,
  // "c", so the second part can be split again.
  const size_t cut = all.find('\xff');
  if (cut == std::string_view::npos) return {std::string(all), {}};
  return {std::string(all.substr(0, cut)), std::string(all.substr(cut + 1))};
}

void CheckScreen(const Screen& screen) {
  ZV_FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= Screen::kRows);
  ZV_FUZZ_CHECK(screen.Col() >= 1 && screen.Col() <= Screen::kCols);
  ZV_FUZZ_CHECK(screen.WindowTop() >= 1 && screen.WindowTop() <= screen.WindowBottom());
  ZV_FUZZ_CHECK(screen.WindowBottom() <= Screen::kRows);
}

#include <cstdlib>

#include "tests/support/door_harness.h"

void CheckReaderEnd(const DoorHarness& h, bool ended, const std::set<int>& errors, bool silentEnd) {
  if (!ended) {
    ZV_FUZZ_CHECK(!h.Exists("JAMBIK.ERR"));
    return;
  }
  if (h.Exists("JAMBIK.ERR")) {
    const std::string log = h.ReadFile("JAMBIK.ERR");
    ZV_FUZZ_CHECK(log.rfind("Jambik: ERROR # ", 0) == 0);
    // The prefix checked above is 16 characters long, so parsing starts at the number; text
    // without digits there gives 0.
    const int number = std::atoi(log.c_str() + 16);
    // Printed first because the check's own message shows only the expression, not the number.
    if (!errors.count(number)) std::fprintf(stderr, "unexpected error %d\n", number);
    ZV_FUZZ_CHECK(errors.count(number) == 1);
    return;
  }
  ZV_FUZZ_CHECK(silentEnd || h.ScreenDump().find("Error reading ") != std::string::npos);
}

void CheckStatusRows(const Screen& screen) {
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const uint8_t attr = screen.At(row, col).attr;
      ZV_FUZZ_CHECK(attr == 0x70 || attr == 0x4E || attr == 0xF0 || attr == 0x07);
    }
  }
}
