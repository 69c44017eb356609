// The sysop's line about a failure: the operation, what the file is to the
// door, the file in full and the reason, from whatever raised the error.
#include "state/error_notice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/command_line.h"
#include "platform/error_detail.h"
#include "platform/errors.h"
#include "tests/support/door_harness.h"

namespace {

struct Case {
  const char* name;
  const char* operation;
  std::string path;      // as the door named it
  std::string resolved;  // as found on disk ("" for the same)
  int err;
  std::string expected;  // "{dir}" stands for the door's directory
};

const Case kCases[] = {
    {"DropFile", "open", "/BBS/NODE1/DOOR.SYS", "/bbs/node1/DOOR.SYS", ENOENT,
     "zelkvon: cannot open drop file /bbs/node1/DOOR.SYS: No such file or directory"},
    {"Configuration", "open", "/etc/zelkvon/NODE1.CFG", "", EACCES,
     "zelkvon: cannot open configuration file /etc/zelkvon/NODE1.CFG: Permission denied"},
    {"ScoreListInDoorDirectory", "write", "ZELKVON.BUL", "", EROFS,
     "zelkvon: cannot write score list {dir}/ZELKVON.BUL: Read-only file system"},
    {"LockFile", "lock", "ZELKVON.LCK", "./ZELKVON.LCK", EACCES,
     "zelkvon: cannot lock lock file {dir}/ZELKVON.LCK: Permission denied"},
    {"RenamedBulletin", "write", "/bbs/gen/TOPTEN", "", ENOSPC,
     "zelkvon: cannot write bulletin /bbs/gen/TOPTEN: No space left on device"},
    {"ColourBulletin", "write", "ZELKVONG.BLT", "", ENOSPC,
     "zelkvon: cannot write bulletin {dir}/ZELKVONG.BLT: No space left on device"},
    {"ErrorLog", "append to", "JAMBIK.ERR", "", EACCES,
     "zelkvon: cannot append to error log {dir}/JAMBIK.ERR: Permission denied"},
    {"DisplayFile", "open", "inst.ans", "", EACCES,
     "zelkvon: cannot open display file {dir}/inst.ans: Permission denied"},
    {"BoardFile", "open", "/BBS/PCBOARD.DAT", "", ENOENT,
     "zelkvon: cannot open board file /BBS/PCBOARD.DAT: No such file or directory"},
    {"AnyOtherFile", "delete", "/tmp/elsewhere", "", EPERM,
     "zelkvon: cannot delete file /tmp/elsewhere: Operation not permitted"},
};

class ErrorNoticeTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    door.programStem = "ZELKVON";
    door.dropFilePath = "/BBS/NODE1/DOOR.SYS";
    door.pcbDatPath = "/BBS/PCBOARD.DAT";
    door.bulletinFile = "/bbs/gen/TOPTEN";
    SetCommandLine("/etc/zelkvon/NODE1.CFG");
    ResetErrorDetail();
  }
  DoorHarness door_;
};

TEST_P(ErrorNoticeTest, NamesOperationRoleFileAndReason) {
  const Case& c = GetParam();
  ASSERT_TRUE(door_.Run([&] { RaiseFileError(70, c.operation, c.path, c.resolved, c.err); }));
  std::string expected = c.expected;
  if (const size_t at = expected.find("{dir}"); at != std::string::npos) {
    expected.replace(at, 5, door_.Path("").substr(0, door_.Path("").size() - 1));
  }
  EXPECT_EQ(ErrorNotice(70), expected);
  EXPECT_EQ(LastError(), 70) << "the run-time error itself is raised as before";
}

INSTANTIATE_TEST_SUITE_P(Files, ErrorNoticeTest, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// An error with no file of its own, raised while a step is under way, is
// told as that step with the run-time message as its reason; with no step
// there is nothing to add to the message.
TEST(ErrorNoticeContextTest, StepUnderWayGivesTheReasonToAnErrorWithoutDetail) {
  DoorHarness harness;
  door.dropFilePath = "/BBS/NODE1/DOOR.SYS";
  ResetErrorDetail();
  ASSERT_TRUE(harness.Run([] { RaiseError(6); }));
  EXPECT_EQ(ErrorNotice(6), "");

  SetErrorContext("read", "/BBS/NODE1/DOOR.SYS", "/BBS/NODE1/DOOR.SYS");
  ASSERT_TRUE(harness.Run([] { RaiseError(6); }));
  EXPECT_EQ(ErrorNotice(6), "zelkvon: cannot read drop file /BBS/NODE1/DOOR.SYS: Overflow");

  // A file's own detail says more than the step.
  ASSERT_TRUE(harness.Run([] {
    RaiseFileError(62, "read", "/BBS/NODE1/DOOR.SYS", "",
                   std::string_view("it ends after line 30"));
  }));
  EXPECT_EQ(ErrorNotice(62),
            "zelkvon: cannot read drop file /BBS/NODE1/DOOR.SYS: it ends after line 30");
  ClearErrorContext();
}

}  // namespace
