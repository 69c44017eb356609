// The test harness itself: the door's state is one per process, so a second
// harness must refuse to start rather than share it; a scratch directory
// goes with everything in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "tests/support/door_harness.h"
#include "tests/support/scratch_dir.h"

TEST(DoorHarness, RefusesToNestAndStartsAgainAfterwards) {
  {
    DoorHarness h;
    EXPECT_THROW(DoorHarness second, std::logic_error);
    // The refused one undid nothing of the running one.
    EXPECT_EQ(std::filesystem::current_path().string() + "/", h.Path(""));
  }
  DoorHarness again;
  EXPECT_EQ(std::filesystem::current_path().string() + "/", again.Path(""));
}

TEST(ScratchDir, IsRemovedWithItsFilesAndLeavesTheWorkingDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::string dir;
  {
    ScratchDir scratch;
    dir = scratch.Path("");
    scratch.WriteFile("A.TXT", "text");
    EXPECT_EQ(scratch.ReadFile("A.TXT"), "text");
    EXPECT_TRUE(scratch.Exists("A.TXT"));
    EXPECT_EQ(std::filesystem::current_path(), before);
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}
