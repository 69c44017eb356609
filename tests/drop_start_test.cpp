/*
 * Runs the whole start-up once for each row, covering PCBOARD.SYS, CALLINFO.BBS and DORINFOx.DEF
 * under names in varying case. A row writes its own file, DoorInit is led to it through a
 * configuration file, and the checks cover which reader ran, local or remote mode, the port and
 * the time left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/command_line.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"

// The start-up hands each format to its reader, named as boards name the
// files, and connects a remote caller on the port the file gives.
TEST(DropFileStart, EachFormatStartsTheDoor) {
  struct Case {
    const char* file;
    std::function<void(DoorHarness&)> write;
    int port;  // 0: a local call
    // Points at the field that the expected reader sets to 1, so one check serves the different
    // formats.
    int16_t DoorState::*marker;
  };
  const Case cases[] = {
      {"pcboard.sys",
       [](DoorHarness& h) {
         std::string r = dropfiles::PcboardRecord();
         // This character of the record carries the port digit, so the row expects port 2.
         r[125] = '2';
         dropfiles::WritePcboard(h, r, "", "pcboard.sys", "pcboard.dat");
       },
       2, &DoorState::pcboardRead},
      {"PCBOARD.SYS",
       [](DoorHarness& h) {
         std::string r = dropfiles::PcboardRecord();
         // The word here makes the call local; lower case must be accepted.
         dropfiles::PutText(r, 18, 5, "local");
         dropfiles::WritePcboard(h, r);
       },
       0, &DoorState::pcboardRead},
      {"Callinfo.Bbs",
       [](DoorHarness& h) {
         h.WriteFile("Callinfo.Bbs", DoorHarness::JoinLines(dropfiles::CallinfoLines()));
       },
       1, &DoorState::callinfoRead},
      {"DORINFO3.DEF",
       [](DoorHarness& h) {
         std::vector<std::string> lines = dropfiles::DorinfoLines();
         lines[3] = "COM3";
         h.WriteFile("DORINFO3.DEF", DoorHarness::JoinLines(lines));
       },
       3, &DoorState::dorinfoRead},
      {"dorinfo1.def",
       [](DoorHarness& h) {
         std::vector<std::string> lines = dropfiles::DorinfoLines();
         lines[3] = "COM0";
         h.WriteFile("dorinfo1.def", DoorHarness::JoinLines(lines));
       },
       0, &DoorState::dorinfoRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DoorHarness h;
    c.write(h);
    SetCommandLine(h.WriteConfig(h.Path(c.file)));
    ASSERT_FALSE(h.Run(DoorInit)) << h.ScreenDump();
    EXPECT_EQ(door.*c.marker, 1);
    EXPECT_EQ(door.localMode, c.port == 0 ? 1 : 0);
    // A remote start opens the port exactly once, a local one not at all.
    EXPECT_EQ(h.port.opens, c.port == 0 ? 0 : 1);
    if (c.port != 0) {
      EXPECT_EQ(h.port.openedPort, c.port);
    }
    // The sample files grant 60 minutes, which must have become the running time left by the end
    // of the start-up.
    EXPECT_EQ(door.timeLeftNow, 60);
  }
}
