// Several nodes at once sharing one door directory (the full fifty run
// from bench/load_bench).
#include <gtest/gtest.h>

#include "tests/support/load_run.h"

TEST(EndToEndLoad, EightNodesShareOneDoorDirectory) {
  LoadOptions options;
  options.doors = 8;
  options.seed = 7;
  options.limitSeconds = 90;
  const LoadResult result = RunLoad(options);
  for (const std::string& problem : result.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(result.quit + result.hungUp, 8);
  EXPECT_LT(result.menuCpuPercent, 50.0);
}
