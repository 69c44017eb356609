// What every benchmark reads and prints: the monotonic clock, numbers from
// /proc, CPU by the scheduler's nanosecond count and wake-ups by voluntary
// context switches, and a figure as median (min - max) of its runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

double Now();
void Pause(double seconds);
std::string ReadText(const std::string& path);
// The number after `label` in a /proc file of `pid` ("" label: the first).
double ProcNumber(pid_t pid, const char* file, std::string_view label);

struct Usage {
  double cpuNs = 0;
  double wakeups = 0;
};
Usage UsageOf(pid_t pid);

struct Triple {
  double min = 0, median = 0, max = 0;
};
Triple Of(std::vector<double> v);
// "median (min - max)", each in `format`.
std::string Show(const Triple& t, const char* format);
double Percentile(std::vector<double> v, double p);

// Memory of a set of processes, summed from /proc/PID/smaps_rollup in kB:
// the pages each holds alone (Private_Clean + Private_Dirty) and the
// proportional set size (each shared page split among its sharers).
struct Memory {
  double privateKb = 0;
  double pssKb = 0;
};
Memory MemoryOf(const std::vector<pid_t>& pids);

// The figures are printed as the rows of the README's table (Markdown):
// what is measured, the figure, the baseline of the same run, and what the
// figure cannot see.
void Row(const std::string& measure, const std::string& figure, const std::string& baseline = "",
         const std::string& unseen = "");
// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
