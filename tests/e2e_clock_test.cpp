// The built door while the machine's clock is stepped under it (libfaketime
// moves the wall clock; the monotonic clock goes on): the caller's time
// left stays right and neither the time limit nor the idle time-out ends
// the call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/text.h"

namespace {

constexpr double kToMenu = 25;

std::string FakeTimeLibrary() {
  std::error_code ec;
  for (const auto& arch : std::filesystem::directory_iterator("/usr/lib", ec)) {
    const std::filesystem::path lib = arch.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(lib, ec)) return lib.string();
  }
  return "";
}

std::string AsanOptions() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return given && *given ? std::string(given) + ":" : std::string();
}

// The door reads the file at every look at the clock: it is replaced in one
// step, never seen empty or half-written (which would read as no offset).
void SetOffset(const std::string& file, const std::string& offset) {
  const std::string beside = file + ".new";
  std::ofstream(beside, std::ios::trunc) << offset << "\n";
  std::filesystem::rename(beside, file);
}

std::string ReadMaps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(EndToEndClock, StepsOfTheClockLeaveTheTimeLeftRight) {
  const std::string lib = FakeTimeLibrary();
  ASSERT_FALSE(lib.empty()) << "libfaketime is missing: tools/check-deps installs it";
  struct Case {
    const char* name;
    const char* offset;
  };
  const Case cases[] = {
      {"an hour forward", "+1h"}, {"an hour back", "-1h"}, {"a minute back", "-60"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness files;  // for its scratch directory and fixtures
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
    const std::string stamp = files.Path("clock");
    SetOffset(stamp, "+0");
    PtyDoor::Options options =
        PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")));
    options.env = {"LD_PRELOAD=" + lib, "FAKETIME_TIMESTAMP_FILE=" + stamp, "FAKETIME_NO_CACHE=1",
                   "FAKETIME_DONT_FAKE_MONOTONIC=1",
                   // A sanitized door takes the preloaded library after its runtime.
                   "ASAN_OPTIONS=" + AsanOptions() + "verify_asan_link_order=0"};
    options.program = ZELKVON_DYNAMIC_BIN;
    PtyDoor run(options);
    ASSERT_TRUE(run.WaitFor("uit Game: ", kToMenu)) << run.received();
    // Else no step below reaches the door and the test proves nothing.
    ASSERT_NE(ReadMaps(run.pid()).find("libfaketime"), std::string::npos)
        << "the door did not load " << lib;

    SetOffset(stamp, c.offset);
    // The redraw reads the clock again; the door must still be at its menu.
    const size_t mark = run.received().size();
    run.Send("r");
    ASSERT_TRUE(run.WaitFor("uit Game: ", 10, mark)) << run.received().substr(mark);
    run.Send("q");
    ASSERT_TRUE(run.WaitFor("Top Ten List? [Y/n] >", 10, mark)) << run.received().substr(mark);
    run.Send("n");
    ASSERT_EQ(run.WaitExit(15), 0);
    EXPECT_EQ(run.received().find("your time has expired"), std::string::npos);
    EXPECT_EQ(run.received().find("Keyboard timeout"), std::string::npos);
    const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
    ASSERT_EQ(back.size(), 52u);
    // 60 minutes at the start, less the minute the clock may have turned.
    EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
  }
}
