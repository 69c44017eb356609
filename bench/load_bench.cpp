// Many nodes at once: every door on its own pseudo-terminal with its own
// drop file, one shared door directory. First callers who play and quit or
// hang up at their own pace; then two crowds of callers who all quit at the
// same moment, so every score-list update comes at once, the list checked
// afterwards. Each row names the count of nodes its run had.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/measure.h"
#include "tests/support/load_run.h"

namespace {

bool Report(const LoadResult& result) {
  for (const std::string& problem : result.problems) std::printf("PROBLEM: %s\n", problem.c_str());
  return result.problems.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  LoadOptions options;
  options.doors = argc > 1 ? std::atoi(argv[1]) : 50;
  options.seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  const int crowds[] = {argc > 3 ? std::atoi(argv[3]) : 50, argc > 4 ? std::atoi(argv[4]) : 200};
  options.limitSeconds = 300;
  options.idleMeasureSeconds = 31;  // the waiting door's 30-s tick falls inside
  const LoadResult result = RunLoad(options);
  bool ok = Report(result);
  Row(Format("%d nodes waiting at the menu at once, together (one run of %.0f s)", options.doors,
             options.idleMeasureSeconds),
      Format("%.4f%% of one core", result.menuCpuPercent), "",
      "a reopen window that falls outside the 31 s; each door's 30-s tick falls inside once");
  Row(Format("%d nodes playing at their own pace (one run)", options.doors),
      Format(
          "%d quit and %d hung up in %.0f s; %s", result.quit, result.hungUp, result.seconds,
          ok ? "every drop file back, the score list and both bulletins right" : "PROBLEMS above"),
      "", "a slow or network file system under the door directory");

  for (const int doors : crowds) {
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
    Row(Format("%d doors quitting at the same moment", doors),
        "all exited " + Show(Of(seconds), "%.2f") + " s after the quit; " +
            (whole ? "the score list and both bulletins whole and right" : "PROBLEMS above"),
        "", "the same");
    ok = ok && whole;
  }
  return ok ? 0 : 1;
}
