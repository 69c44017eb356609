// Replays every committed fuzz input (the seeds and every crash found)
// through its target, so what once broke the door stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

int FuzzKeys(const uint8_t* data, size_t size);
int FuzzAnsi(const uint8_t* data, size_t size);
int FuzzGetInput(const uint8_t* data, size_t size);
int FuzzDoorSys(const uint8_t* data, size_t size);
int FuzzCallinfo(const uint8_t* data, size_t size);
int FuzzDorinfo(const uint8_t* data, size_t size);
int FuzzPcboard(const uint8_t* data, size_t size);
int FuzzTopTen(const uint8_t* data, size_t size);
int FuzzShowFile(const uint8_t* data, size_t size);

namespace {

using Target = int (*)(const uint8_t*, size_t);

const std::map<std::string, Target>& Targets() {
  static const std::map<std::string, Target> targets = {
      {"keys", FuzzKeys},        {"ansi", FuzzAnsi},         {"get_input", FuzzGetInput},
      {"door_sys", FuzzDoorSys}, {"callinfo", FuzzCallinfo}, {"dorinfo", FuzzDorinfo},
      {"pcboard", FuzzPcboard},  {"top_ten", FuzzTopTen},    {"show_file", FuzzShowFile},
  };
  return targets;
}

}  // namespace

TEST(FuzzCorpus, EveryInputReplaysCleanly) {
  const std::filesystem::path corpus =
      std::filesystem::path(ZELKVON_SOURCE_DIR) / "tests/fuzz/corpus";
  int replayed = 0;
  for (const auto& [name, target] : Targets()) {
    const std::filesystem::path dir = corpus / name;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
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
