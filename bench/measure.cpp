/*
 * Turns clock readings, /proc text and lists of samples into the figures the benchmarks print;
 * nothing is kept between calls, so a cost is the difference of two readings.
 */
#include "bench/measure.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Waits in poll with no descriptors; a negative timeout would wait without end.
void Pause(double seconds) { poll(nullptr, 0, static_cast<int>(seconds * 1000)); }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

double ProcNumber(pid_t pid, const char* file, std::string_view label) {
  const std::string text = ReadText("/proc/" + std::to_string(pid) + "/" + file);
  const size_t at = label.empty() ? 0 : text.find(label);
  // A file that can't be read gives empty text, so a vanished process also reads as 0.
  if (at == std::string::npos) return 0;
  return std::atof(text.c_str() + at + label.size());
}

Usage UsageOf(pid_t pid) {
  return {ProcNumber(pid, "schedstat", ""),
          ProcNumber(pid, "status", "\nvoluntary_ctxt_switches:")};
}

Triple Of(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  // An even count takes the upper middle: of 10 values, the sixth.
  return {v.front(), v[v.size() / 2], v.back()};
}

std::string Show(const Triple& t, const char* format) {
  char buf[160];
  // The format is used three times, so it must take exactly one double.
  std::string f = std::string(format) + " (" + format + " - " + format + ")";
  std::snprintf(buf, sizeof buf, f.c_str(), t.median, t.min, t.max);
  return buf;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // For 1000 values, p 99 gives index 990; the cap keeps p 100 on the last value.
  const size_t i =
      std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
  return v[i];
}
