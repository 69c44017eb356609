// One door on a node configuration at a time: a second door started on a
// configuration a running door holds refuses at once, names the
// configuration and the running door's process, logs it and exits 1, and
// --check on the node says it is in use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/syslog_catcher.h"

namespace {

TEST(NodeInUse, ASecondDoorOnTheConfigurationRefusesBeforeItsCallerWaits) {
  ScratchDir files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  const std::string config = files.WriteConfig(files.Path("DOOR.SYS"));
  const std::string dir = files.Path("").substr(0, files.Path("").size() - 1);
  PtyDoor first(PtyDoor::For(files.Path(""), config));
  ASSERT_TRUE(first.WaitFor("uit Game: ", 20)) << first.received();
  const std::string dropFile = files.ReadFile("DOOR.SYS");

  // The second door, on a line of its own: it must not take the caller's.
  // Its machine has a syslog: the refusal goes there too.
  SyslogCatcher syslog(files.Path("syslog"));
  PtyDoor::Options options = PtyDoor::For(files.Path(""), config);
  options.stderrPath = files.Path("second.err");
  options.wrapper = syslog.Wrap();
  PtyDoor second(options);
  ASSERT_EQ(second.WaitExit(10), kExitRunTimeError) << files.ReadFile("second.err");
  EXPECT_TRUE(syslog.WaitFor("zelkvon[" + std::to_string(second.pid()) + "]: node " + dir +
                             "/ZELKVON.CFG: a second door refused: the door running as process " +
                             std::to_string(first.pid()) + " holds it"))
      << syslog.All();
  const std::string said = files.ReadFile("second.err");
  EXPECT_NE(said.find("zelkvon: node configuration " + dir +
                      "/ZELKVON.CFG is in use by the door "
                      "running as process " +
                      std::to_string(first.pid())),
            std::string::npos)
      << said;
  // Its caller saw nothing: no clear, no ANSI query.
  EXPECT_EQ(second.received(), "");
  EXPECT_EQ(files.ReadFile("DOOR.SYS"), dropFile);
  EXPECT_NE(files.ReadFile("ZELKVON.LOG")
                .find("a second door refused: the door running as process " +
                      std::to_string(first.pid()) + " holds it"),
            std::string::npos)
      << files.ReadFile("ZELKVON.LOG");

  CommandRun check = RunDoor({"--check", config}, dir);
  EXPECT_EQ(check.status, kExitRunTimeError);
  EXPECT_NE(check.out.find("FAIL  node: in use by the door running as process " +
                           std::to_string(first.pid())),
            std::string::npos)
      << check.out;

  // The first call goes on undisturbed, and once it ended the node is free.
  first.Send("q");
  ASSERT_TRUE(first.WaitFor("Top Ten List?", 20));
  first.Send("n");
  ASSERT_EQ(first.WaitExit(20), kExitCallEnded);
  check = RunDoor({"--check", config}, dir);
  EXPECT_NE(check.out.find("ok    node: free"), std::string::npos) << check.out;
}

}  // namespace
