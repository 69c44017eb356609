// Many nodes at once: one built door per pseudo-terminal, every door with
// its own drop file, all sharing one door directory, each with a scripted
// caller who plays a few hands and quits, or hangs up instead.
#pragma once

#include <string>
#include <vector>

struct LoadOptions {
  int doors = 8;
  unsigned seed = 1;
  double limitSeconds = 120;  // the whole run, start to last exit
  double idleMeasureSeconds = 3;
  // Every caller plays its hands, then all quit at the same moment: the
  // score list takes every update at once.
  bool quitTogether = false;
};

struct LoadResult {
  std::vector<std::string> problems;  // empty when everything held
  int quit = 0;
  int hungUp = 0;
  double menuCpuPercent = 0;  // all doors together, while all wait at the menu
  double seconds = 0;
  double quitSeconds = 0;  // with quitTogether: from the quits to the last exit
};

LoadResult RunLoad(const LoadOptions& options);
