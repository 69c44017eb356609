// The sysop's line about a failure: the operation, what the file is to the
// door (as the caller that opened it said), the file in full and the
// reason, from whatever raised the error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tests/support/door_harness.h"

namespace {

struct Case {
  const char* name;
  const char* role;  // as the caller says it; nullptr when none says
  const char* operation;
  std::string path;      // as the door named it
  std::string resolved;  // as found on disk ("" for the same)
  int err;
  std::string expected;  // "{dir}" stands for the door's directory
};

const Case kCases[] = {
    {"DropFile", "drop file", "open", "/BBS/NODE1/DOOR.SYS", "/bbs/node1/DOOR.SYS", ENOENT,
     "zelkvon: cannot open drop file /bbs/node1/DOOR.SYS: No such file or directory"},
    {"Configuration", "configuration file", "open", "/etc/zelkvon/NODE1.CFG", "", EACCES,
     "zelkvon: cannot open configuration file /etc/zelkvon/NODE1.CFG: Permission denied"},
    {"ScoreListInDoorDirectory", "score list", "write", "ZELKVON.BUL", "", EROFS,
     "zelkvon: cannot write score list {dir}/ZELKVON.BUL: Read-only file system"},
    {"LockFile", "lock file", "lock", "ZELKVON.LCK", "./ZELKVON.LCK", EACCES,
     "zelkvon: cannot lock lock file {dir}/ZELKVON.LCK: Permission denied"},
    {"RenamedBulletin", "bulletin", "write", "/bbs/gen/TOPTEN", "", ENOSPC,
     "zelkvon: cannot write bulletin /bbs/gen/TOPTEN: No space left on device"},
    {"ColourBulletin", "bulletin", "write", "ZELKVONG.BLT", "", ENOSPC,
     "zelkvon: cannot write bulletin {dir}/ZELKVONG.BLT: No space left on device"},
    {"ErrorLog", "error log", "append to", "JAMBIK.ERR", "", EACCES,
     "zelkvon: cannot append to error log {dir}/JAMBIK.ERR: Permission denied"},
    {"DisplayFile", "display file", "open", "inst.ans", "", EACCES,
     "zelkvon: cannot open display file {dir}/inst.ans: Permission denied"},
    {"BoardFile", "board file", "open", "/BBS/PCBOARD.DAT", "", ENOENT,
     "zelkvon: cannot open board file /BBS/PCBOARD.DAT: No such file or directory"},
    {"NoRoleSaid", nullptr, "delete", "/tmp/elsewhere", "", EPERM,
     "zelkvon: cannot delete file /tmp/elsewhere: Operation not permitted"},
};

class ErrorNoticeTest : public ::testing::TestWithParam<Case> {
 protected:
  DoorHarness door_;
};

TEST_P(ErrorNoticeTest, NamesOperationRoleFileAndReason) {
  const Case& c = GetParam();
  ASSERT_TRUE(door_.Run([&] {
    const ErrorContext context(c.role ? c.role : "");
    RaiseFileError(70, c.operation, c.path, c.resolved, c.err);
  }));
  std::string expected = c.expected;
  if (const size_t at = expected.find("{dir}"); at != std::string::npos) {
    expected.replace(at, 5, door_.Path("").substr(0, door_.Path("").size() - 1));
  }
  EXPECT_EQ(door_.notice, expected);
  EXPECT_EQ(LastError(), 70) << "the run-time error itself is raised as before";
}

INSTANTIATE_TEST_SUITE_P(Files, ErrorNoticeTest, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// An error with no file of its own, raised while a step is under way, is
// told as that step with the run-time message as its reason; with no step
// there is nothing to add to the message. A file opened inside the step
// under a role of its own keeps that role, and the step comes back after.
TEST(ErrorNoticeContextTest, StepUnderWayGivesTheReasonToAnErrorWithoutDetail) {
  DoorHarness harness;
  ASSERT_TRUE(harness.Run([] { RaiseError(6); }));
  EXPECT_EQ(harness.notice, "zelkvon: Overflow (error 6)");

  ASSERT_TRUE(harness.Run([] {
    const ErrorContext step("drop file", "read", "/BBS/NODE1/DOOR.SYS", "/BBS/NODE1/DOOR.SYS");
    RaiseError(6);
  }));
  EXPECT_EQ(harness.notice, "zelkvon: cannot read drop file /BBS/NODE1/DOOR.SYS: Overflow");

  // A file's own detail says more than the step.
  ASSERT_TRUE(harness.Run([] {
    const ErrorContext step("drop file", "read", "/BBS/NODE1/DOOR.SYS", "/BBS/NODE1/DOOR.SYS");
    RaiseFileError(62, {"read", "/BBS/NODE1/DOOR.SYS", "", "it ends after line 30", {}});
  }));
  EXPECT_EQ(harness.notice,
            "zelkvon: cannot read drop file /BBS/NODE1/DOOR.SYS: it ends after line 30");

  ASSERT_TRUE(harness.Run([] {
    const ErrorContext step("drop file", "read", "/BBS/NODE1/DOOR.SYS", "/BBS/NODE1/DOOR.SYS");
    {
      const ErrorContext board("board file");
      FileOpen(1, "/BBS/PCBOARD.DAT", FileMode::kInput);
    }
  }));
  EXPECT_EQ(harness.notice,
            "zelkvon: cannot open board file /BBS/PCBOARD.DAT: No such file or directory");

  ASSERT_TRUE(harness.Run([] {
    const ErrorContext step("drop file", "read", "/BBS/NODE1/DOOR.SYS", "/BBS/NODE1/DOOR.SYS");
    { const ErrorContext board("board file"); }
    RaiseError(6);
  }));
  EXPECT_EQ(harness.notice, "zelkvon: cannot read drop file /BBS/NODE1/DOOR.SYS: Overflow");
}

}  // namespace
