// Fifty nodes at once: every door on its own pseudo-terminal with its own
// drop file, one shared door directory, callers who play and quit or hang up.
#include <cstdio>
#include <cstdlib>

#include "tests/support/load_run.h"

int main(int argc, char** argv) {
  LoadOptions options;
  options.doors = argc > 1 ? std::atoi(argv[1]) : 50;
  options.seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  options.limitSeconds = 300;
  const LoadResult result = RunLoad(options);
  std::printf("%d doors: %d quit, %d hung up, in %.1f s\n", options.doors, result.quit,
              result.hungUp, result.seconds);
  std::printf("all waiting at the menu: %.2f%% of one core together\n", result.menuCpuPercent);
  for (const std::string& problem : result.problems) std::printf("PROBLEM: %s\n", problem.c_str());
  return result.problems.empty() ? 0 : 1;
}
