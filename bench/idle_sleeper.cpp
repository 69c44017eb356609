// What the wake-ups of an idle door cost by themselves: a program that does
// nothing but sleep, woken at the moments an idle door at its menu wakes
// (the 30-s tick, and once a second through each reopen window), for the
// benchmark to run beside the doors as their floor.
#include <poll.h>
#include <time.h>

namespace {
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
}  // namespace

int main() {
  const double start = Now();
  const double wakes[] = {30, 50, 51, 52, 53, 54, 55, 60, 90, 110, 111, 112, 113, 114, 115, 125};
  for (const double at : wakes) {
    const double left = start + at - Now();
    if (left > 0) poll(nullptr, 0, static_cast<int>(left * 1000));
  }
  return 0;
}
