// The built door giving its files back where that is hard: a node
// directory on a full disk or under a file-size limit (the file rewritten
// in place), drop files and bulletins behind links, and new files a door
// killed while writing left behind. The full disk is a small file system
// mounted in a mount namespace of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/attacker.h"
#include "tests/support/door_harness.h"
#include "tests/support/fault_support.h"
#include "tests/support/game_support.h"
#include "tests/support/private_mounts.h"
#include "tests/support/pty_door.h"
#include "tests/support/text.h"

namespace {

constexpr double kToMenu = 25;
constexpr const char* kMenuEnd = "uit Game: ";
constexpr const char* kOffer = "Top Ten List? [Y/n] >";

struct InPrivateTmp {
  InPrivateTmp() : entered(PrivateTmp()) {}
  bool entered;
};

// ---- A full disk under a file rewritten in place -------------------------

struct Squeeze {
  const char* name;
  bool fullDisk;  // else a file-size limit at the old file's size
};

const Squeeze kSqueezes[] = {{"AFullDisk", true}, {"AFileSizeLimit", false}};

class InPlaceSqueezed : public ::testing::TestWithParam<Squeeze>, public InPrivateTmp {};

// The door's user may write the board's DOOR.SYS but not its directory, so
// the file is rewritten in place; its new text is longer than the old and
// finds no room: the door ends with error 57 and the board's file is as it
// was, byte for byte.
TEST_P(InPlaceSqueezed, TheOldFileStaysWhole) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs a door of another user and a mount of its own";
  ASSERT_TRUE(entered);
  DoorHarness files;
  CopyDisplayFiles(files);
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[0] = "COM0:";  // local: no device for the unprivileged door to open
  lines[47] = "1e3";   // written back as 1000: the new text is longer
  // The old file fills its first page to the byte.
  std::string text = DoorHarness::JoinLines(lines);
  lines[49] += std::string(4096 - text.size(), 'x');
  text = DoorHarness::JoinLines(lines);
  ASSERT_EQ(text.size(), 4096u);
  const std::string node = files.Path("node");
  ASSERT_EQ(mkdir(node.c_str(), 0755), 0);
  if (GetParam().fullDisk) {
    ASSERT_TRUE(SmallFileSystem(node, 64 * 1024, 0755));
  }
  files.WriteFile("node/DOOR.SYS", text);
  const std::string path = files.Path("node/DOOR.SYS");
  chmod(path.c_str(), 0666);
  if (GetParam().fullDisk) {
    // Everything else the disk holds goes to one file of the board's.
    const int fill = open((node + "/FILLER").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, '\0');
    while (write(fill, block.data(), block.size()) > 0) {
    }
    close(fill);
  }
  const std::string config = files.WriteConfig(path);
  chmod(files.Path("").c_str(), 0777);

  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kNone);
  options.sysopTerminal = true;
  options.unprivileged = true;
  if (!GetParam().fullDisk) options.fileSizeLimit = 4096;
  PtyDoor run(options);
  DoorScreens screens(run);
  ASSERT_TRUE(screens.SysopShows("uit Game:", kToMenu)) << screens.SysopDump();
  run.SendSysop(term::kF8);
  EXPECT_EQ(run.WaitExit(15), kExitRunTimeError);
  EXPECT_EQ(files.ReadFile("node/DOOR.SYS"), text) << "neither old nor new";
  const std::vector<std::string> log = CrLfLines(files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u) << files.ReadFile("JAMBIK.ERR");
  EXPECT_TRUE(IsErrorReportLine(log[0], 57)) << log[0];
}

INSTANTIATE_TEST_SUITE_P(EndToEndWriteBack, InPlaceSqueezed, ::testing::ValuesIn(kSqueezes),
                         [](const ::testing::TestParamInfo<Squeeze>& run) {
                           return std::string(run.param.name);
                         });

// ---- Links the board or the sysop made ----------------------------------

struct Linked {
  const char* name;
  const char* link;    // in the door directory
  const char* target;  // in the board's directory, which the link names
};

const Linked kLinked[] = {
    {"TheDropFile", "DOOR.SYS", "board/DOOR.SYS"},
    {"ThePlainBulletin", "ZELKVON.BLT", "board/ZELKVON.BLT"},
};

class LinkedFile : public ::testing::TestWithParam<Linked> {};

// A link of the door's own user (here root) to the board's file: the
// board's file is the one given back, and the link stays a link.
TEST_P(LinkedFile, TheFileItNamesIsWritten) {
  const Linked& c = GetParam();
  DoorHarness files;
  CopyDisplayFiles(files);
  ASSERT_EQ(mkdir(files.Path("board").c_str(), 0755), 0);
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  files.WriteFile("board/DOOR.SYS", DoorHarness::JoinLines(lines));
  files.WriteFile("board/ZELKVON.BLT", "the board's old bulletin\r\n");
  const std::string link = files.Path(c.link);
  if (std::string(c.link) != "DOOR.SYS") {
    files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(lines));
  }
  ASSERT_EQ(symlink(files.Path(c.target).c_str(), link.c_str()), 0);
  const std::string config = files.WriteConfig(files.Path("DOOR.SYS"));

  PtyDoor run(PtyDoor::For(files.Path(""), config));
  ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
  run.Send("q");
  ASSERT_TRUE(run.WaitFor(kOffer, 10)) << run.received();
  run.Send("n");
  EXPECT_EQ(run.WaitExit(15), kExitCallEnded);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR")) << files.ReadFile("JAMBIK.ERR");

  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file of its own";
  const std::vector<std::string> back = CrLfLines(files.ReadFile("board/DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  const std::string bulletin = files.ReadFile("board/ZELKVON.BLT");
  if (std::string(c.link) == "DOOR.SYS") {
    // The door writes its date form, "12/21/94" as read.
    EXPECT_EQ(back[16], "12-21-94") << "the board's file is the one written back";
    EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
  } else {
    EXPECT_NE(bulletin.find("JOHN SMITH"), std::string::npos) << bulletin;
  }
}

INSTANTIATE_TEST_SUITE_P(EndToEndWriteBack, LinkedFile, ::testing::ValuesIn(kLinked),
                         [](const ::testing::TestParamInfo<Linked>& run) {
                           return std::string(run.param.name);
                         });

// ---- What a door killed while writing back left behind ------------------

// The node's next call removes the new files of the drop file's pattern
// that a killed door left, but not one a running door still writes (it
// holds its lock); nothing else in the directory is touched.
TEST(EndToEndWriteBack, TheNextCallRemovesWhatAKilledDoorLeft) {
  DoorHarness files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  const std::string config = files.WriteConfig(files.Path("DOOR.SYS"));
  const std::string left = ".DOOR.SYS.zv0123456789abcdef~";
  const std::string writing = ".DOOR.SYS.zvfedcba9876543210~";
  const std::string other = ".DOOR.SYS.mine~";
  for (const std::string& name : {left, writing, other}) files.WriteFile(name, "half\r\n");
  // Another door, still writing its new file.
  const int held = open(files.Path(writing).c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &whole), 0);

  PtyDoor run(PtyDoor::For(files.Path(""), config));
  ASSERT_TRUE(run.WaitFor(kMenuEnd, kToMenu)) << run.received();
  EXPECT_FALSE(files.Exists(left)) << "removed when the call began";
  run.Send("q");
  ASSERT_TRUE(run.WaitFor(kOffer, 10)) << run.received();
  run.Send("n");
  EXPECT_EQ(run.WaitExit(15), kExitCallEnded);
  close(held);
  EXPECT_TRUE(files.Exists(writing)) << "a running door's file is its own";
  EXPECT_TRUE(files.Exists(other)) << "not of the door's pattern";
  EXPECT_EQ(CrLfLines(files.ReadFile("DOOR.SYS")).size(), 52u);
}

}  // namespace
