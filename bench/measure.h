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
