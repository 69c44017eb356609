// The node check runs the call's own start-up steps on the test doubles:
// it must never open the line, send to it, write a file back or log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "commands/check.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The port is the door's own standard input and output for this test, so
// the check needs no serial device on the machine.
struct StdioPort {
  StdioPort() { setenv("ZELKVON_COM1", "stdio", 1); }
  ~StdioPort() { unsetenv("ZELKVON_COM1"); }
};

TEST(CheckNode, ARemoteNodeIsCheckedWithoutOpeningTheLine) {
  StdioPort stdio;
  DoorHarness h;
  CopyDisplayFiles(h);
  h.PrepareCaller(true);
  const std::string dropFile = h.ReadFile("DOOR.SYS");
  std::vector<std::string> lines;
  EXPECT_EQ(CheckNode(h.Path("ZELKVON.CFG"), lines), 0) << Joined(lines);
  EXPECT_NE(Joined(lines).find("ok    port COM1: the door's standard input and output"),
            std::string::npos)
      << Joined(lines);
  EXPECT_EQ(h.port.openedPort, 0);
  EXPECT_EQ(h.port.sent, "");
  EXPECT_EQ(h.ReadFile("DOOR.SYS"), dropFile);
  EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
}

// Each failure is one line, and the checks after it still run: a sysop
// mends everything in one go.
TEST(CheckNode, AConfigurationErrorIsOneLineAndTheRestIsStillChecked) {
  DoorHarness h;
  h.PrepareCaller(false);
  h.WriteConfig(h.Path("DOOR.TXT"));
  std::vector<std::string> lines;
  EXPECT_EQ(CheckNode(h.Path("ZELKVON.CFG"), lines), 1);
  const std::string report = Joined(lines);
  size_t fails = 0;
  for (const std::string& line : lines) fails += line.rfind("FAIL  ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(fails, 1u) << report;
  EXPECT_NE(
      report.find("is not a PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or DORINFOx.DEF name"),
      std::string::npos)
      << report;
  EXPECT_NE(report.find("ok    door directory "), std::string::npos) << report;
  EXPECT_NE(report.find("warn  display files: "), std::string::npos) << report;
  EXPECT_NE(report.find("ok    score list "), std::string::npos) << report;
  EXPECT_FALSE(h.Exists("JAMBIK.ERR"));
}

}  // namespace
