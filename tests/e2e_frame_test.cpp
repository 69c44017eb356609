// The built door on a pseudo-terminal, the way a board runs it.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>
#include <string>

#include "tests/support/pty_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

TEST(EndToEnd, CallerOnAPseudoTerminalHangsUp) {
  ScratchDir files;  // only for its scratch directory and fixtures
  files.WriteFile("door.sys", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  const std::string cfg = files.WriteConfig(files.Path("door.sys"));
  PtyDoor run(PtyDoor::For(files.Path(""), cfg));
  ASSERT_TRUE(run.WaitFor("\x1b[6n")) << run.received();
  // After the two-second question the door talks in ANSI to this caller.
  ASSERT_TRUE(run.WaitFor("\x1b[1;3", 10)) << run.received();
  run.HangUp();
  EXPECT_EQ(run.WaitExit(10), 0);
  const std::vector<std::string> back = CrLfLines(files.ReadFile("door.sys"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[0], "COM1:");
  EXPECT_EQ(back[9], "JOHN SMITH");
  EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
  EXPECT_FALSE(files.Exists("JAMBIK.ERR"));
}

TEST(EndToEnd, SigtermEndsThroughTheCarrierLostPath) {
  ScratchDir files;
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  files.WriteFile("DOOR.SYS.orig", files.ReadFile("DOOR.SYS"));
  const std::string cfg = files.WriteConfig(files.Path("DOOR.SYS"));
  PtyDoor run(PtyDoor::For(files.Path(""), cfg, PtyDoor::Line::kStdio));
  ASSERT_TRUE(run.WaitFor("\x1b[6n")) << run.received();
  run.Kill(SIGTERM);
  EXPECT_EQ(run.WaitExit(5), 0);
  EXPECT_EQ(run.received().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(CrLfLines(files.ReadFile("DOOR.SYS")).size(), 52u);
}

// Every node maps the door's libraries: a stray call into one more (the
// maths library for a rounding, say) costs each node its pages.
TEST(EndToEnd, TheDoorMapsOnlyTheCLibraryAndTheLoader) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer build maps the sanitizers' own libraries";
#endif
  ScratchDir files;
  files.WriteFile("door.sys", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  const std::string cfg = files.WriteConfig(files.Path("door.sys"));
  PtyDoor run(PtyDoor::For(files.Path(""), cfg));
  ASSERT_TRUE(run.WaitFor("\x1b[6n")) << run.received();
  std::ifstream maps("/proc/" + std::to_string(run.pid()) + "/maps");
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    libraries.insert(line.substr(slash + 1));
  }
  run.Kill(SIGKILL);
  run.WaitExit(5);
  ASSERT_FALSE(libraries.empty());
  for (const std::string& library : libraries) {
    EXPECT_TRUE(library.rfind("libc.so", 0) == 0 || library.rfind("ld-linux", 0) == 0) << library;
  }
}
