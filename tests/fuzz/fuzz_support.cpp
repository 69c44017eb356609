#include "tests/fuzz/fuzz_support.h"

#include "tests/fuzz/fuzz_target.h"

std::pair<std::string, std::string> SplitInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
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
