// Replays every committed fuzz input (the seeds and every crash found)
// through its target, so what once broke the door stays fixed; and keeps
// the list of targets, the corpus folders and the sources in step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;
using Target = int (*)(const uint8_t*, size_t);

const std::map<std::string, Target>& Targets() {
#define ZELKVON_FUZZ_ROW(folder, function) {#folder, function},
  static const std::map<std::string, Target> targets = {ZELKVON_FUZZ_TARGETS(ZELKVON_FUZZ_ROW)};
#undef ZELKVON_FUZZ_ROW
  return targets;
}

const fs::path kFuzzDir = fs::path(ZELKVON_SOURCE_DIR) / "tests/fuzz";

}  // namespace

TEST(FuzzCorpus, EveryInputReplaysCleanly) {
  int replayed = 0;
  for (const auto& [name, target] : Targets()) {
    const fs::path dir = kFuzzDir / "corpus" / name;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

// A corpus nobody replays, or a target the fuzz build never builds, would
// pass unnoticed.
TEST(FuzzCorpus, EveryFolderAndSourceHasATarget) {
  for (const auto& entry : fs::directory_iterator(kFuzzDir / "corpus")) {
    const std::string folder = entry.path().filename().string();
    EXPECT_EQ(Targets().count(folder), 1u) << "corpus/" << folder << " has no fuzz target";
  }
  const std::string suffix = "_fuzz.cpp";
  for (const auto& entry : fs::directory_iterator(kFuzzDir)) {
    const std::string file = entry.path().filename().string();
    if (file.size() <= suffix.size() || file.substr(file.size() - suffix.size()) != suffix) {
      continue;
    }
    const std::string folder = file.substr(0, file.size() - suffix.size());
    EXPECT_EQ(Targets().count(folder), 1u) << file << " is not in the list of fuzz targets";
  }
  for (const auto& [name, target] : Targets()) {
    EXPECT_TRUE(fs::exists(kFuzzDir / (name + suffix))) << name << " has no source";
  }
}
