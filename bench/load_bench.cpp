// Many nodes at once: every door on its own pseudo-terminal with its own
// drop file, one shared door directory. First callers who play and quit or
// hang up at their own pace; then 50 and 200 callers who all quit at the
// same moment, so every score-list update comes at once, the list checked
// afterwards.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/support/load_run.h"

namespace {

bool Report(const LoadResult& result) {
  for (const std::string& problem : result.problems) std::printf("PROBLEM: %s\n", problem.c_str());
  return result.problems.empty();
}

}  // namespace

int main(int argc, char** argv) {
  LoadOptions options;
  options.doors = argc > 1 ? std::atoi(argv[1]) : 50;
  options.seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  options.limitSeconds = 300;
  options.idleMeasureSeconds = 31;  // the waiting door's 30-s tick falls inside
  const LoadResult result = RunLoad(options);
  std::printf("%d doors: %d quit, %d hung up, in %.1f s\n", options.doors, result.quit,
              result.hungUp, result.seconds);
  std::printf("all waiting at the menu: %.5f%% of one core together (schedstat, %.0f s)\n",
              result.menuCpuPercent, options.idleMeasureSeconds);
  bool ok = Report(result);

  for (const int doors : {50, 200}) {
    std::vector<double> seconds;
    bool whole = true;
    for (int run = 0; run < 3; ++run) {
      LoadOptions together;
      together.doors = doors;
      together.seed = static_cast<unsigned>(run + 1);
      together.limitSeconds = 600;
      together.idleMeasureSeconds = 0;
      together.quitTogether = true;
      const LoadResult r = RunLoad(together);
      whole = Report(r) && whole;
      seconds.push_back(r.quitSeconds);
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%d doors quitting at once: all exited %.2f s (%.2f - %.2f) after the quit; %s\n",
                doors, seconds[1], seconds[0], seconds[2],
                whole ? "the score list and bulletins whole and right" : "PROBLEMS above");
    ok = ok && whole;
  }
  return ok ? 0 : 1;
}
