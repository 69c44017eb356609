// A step of a call run for a sysop's command: a run-time error or a
// foreseen ending stops the step and is told, not reported, logged or
// ended on.
#pragma once

#include <functional>
#include <string>

struct Attempted {
  bool done = false;
  std::string problem;  // what stopped the step, in the sysop's words
};

Attempted Attempt(const std::function<void()>& step);
