/*
 * Runs ExitDoor after reading each of four drop file formats and checks what the exit leaves on
 * disk. A table pairs a writer of sample contents with the reader for the same format, and both
 * tests loop over it. Each pass writes the file into a new harness, sets the path in the global
 * door state, and only then calls the reader, which takes no arguments. One test makes the
 * write-back fail in a forked child; the other lets it succeed and reads the result into a reset
 * state.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "frame/exit_door.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/drop_files.h"

namespace {

struct Format {
  const char* name;  // the drop file
  std::function<void(DoorHarness&)> write;
  void (*read)();
};

const Format kFormats[] = {
    {"PCBOARD.SYS",
     [](DoorHarness& h) { dropfiles::WritePcboard(h, dropfiles::PcboardRecord(), "trailer"); },
     ReadPcboardSys},
    {"DOOR.SYS",
     [](DoorHarness& h) {
       h.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
     },
     ReadDoorSys},
    {"CALLINFO.BBS",
     [](DoorHarness& h) {
       h.WriteFile("CALLINFO.BBS", DoorHarness::JoinLines(dropfiles::CallinfoLines()));
     },
     ReadCallinfo},
    {"DORINFO1.DEF",
     [](DoorHarness& h) {
       h.WriteFile("DORINFO1.DEF", DoorHarness::JoinLines(dropfiles::DorinfoLines()));
     },
     ReadDorinfo},
};

// Lists one level only, and as a set, so two listings compare equal whatever order the directory
// yields.
std::set<std::string> DirectoryOf(const DoorHarness& h) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(h.Path(""))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace

// A disk that fills while the door gives the board its file back: the
// board's previous file stays whole, and the failure is reported and logged.
TEST(PutSys, AWriteBackThatFailsLeavesTheBoardsFileWhole) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    DoorHarness h;
    f.write(h);
    door.dropFilePath = UCase(h.Path(f.name));
    ASSERT_FALSE(h.RunTrapped(f.read));
    // Something to write back that differs from the board's file.
    door.timeLeftNow = 7;
    door.printerOn = -1;
    const std::string before = h.ReadFile(f.name);
    const std::set<std::string> files = DirectoryOf(h);

    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and cannot reach later tests. The parent then judges the files from outside.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Smaller than any drop file, large enough for the error log's line.
      signal(SIGXFSZ, SIG_IGN);
      // With SIGXFSZ ignored, a write past 64 bytes returns an error instead of killing the
      // process, which gives the door an error to handle.
      const rlimit limit{64, 64};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool ended = h.Run([] { ExitDoor("N"); });
      const bool reported = h.ScreenDump().find("Device I/O Error") != std::string::npos;
      // Leaves without running destructors or exit handlers, since the parent still needs the
      // harness and its directory.
      _exit(ended && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the error did not reach the trap";

    EXPECT_EQ(h.ReadFile(f.name), before);
    EXPECT_NE(h.ReadFile("JAMBIK.ERR").find("Jambik: ERROR #  57  in Line 0  ON "),
              std::string::npos);
    std::set<std::string> after = DirectoryOf(h);
    // Both logs may be new since the first listing; erasing a name that is absent does nothing.
    after.erase("JAMBIK.ERR");
    after.erase("ZELKVON.LOG");
    EXPECT_EQ(after, files) << "nothing half-written is left beside it";
  }
}

TEST(PutSys, EachFormatGoesBackToTheFileItCameFrom) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    DoorHarness h;
    f.write(h);
    door.dropFilePath = UCase(h.Path(f.name));
    ASSERT_FALSE(h.RunTrapped(f.read));
    door.timeLeftNow = door.minutesLeft;
    const std::string state = dropfiles::ReaderFields();
    EXPECT_TRUE(h.Run([] { ExitDoor("N"); }));
    EXPECT_FALSE(h.Exists("JAMBIK.ERR"));

    // The reset below also clears the path, so it is kept aside. Without the reset, fields left
    // over from the first read could match even if the file had lost them.
    const std::string path = door.dropFilePath;
    door = DoorState{};
    door.dropFilePath = path;
    ASSERT_FALSE(h.RunTrapped(f.read));
    EXPECT_EQ(dropfiles::ReaderFields(), state);
  }
}
