/*
 * Plays one whole door run in which a scripted remote caller quits at once, then checks the
 * farewell, the port's closing and the drop file.
 */
#include <gtest/gtest.h>

#include "tests/support/door_harness.h"

TEST(DoorSmoke, RemoteCallerQuitsAndDropFileComesBack) {
  DoorHarness h;
  h.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  // Lower case here, though the file was written as DOOR.SYS.
  const std::string cfg = h.WriteConfig(h.Path("door.sys"));
  h.port.answerCursorQuery = true;
  h.Caller("q").Caller("n");  // quit, and no look at the list
  EXPECT_TRUE(h.RunDoor(cfg));
  EXPECT_NE(h.port.sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(h.port.closes, 1);
  EXPECT_NE(h.ReadFile("DOOR.SYS").find("JOHN SMITH\r\n"), std::string::npos) << h.ScreenDump();
}
