/*
 * Checks the numbered-file calls, the name lookup, the status query and the whole-file writer
 * against real files in a directory that each test's own DoorHarness supplies. Steps that may
 * raise a run-time error go through the harness's Run, which gives false when the step reaches its
 * end and true when the program was ended inside it. Error numbers come back through a trap that
 * notes the number and then ends the program. The two tests that need a file-size limit do their
 * writing in a forked child and judge the directory from the parent.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/errors.h"
#include "tests/support/door_harness.h"

namespace {

// The run-time error a step raises, 0 when it raises none.
int ErrorOf(DoorHarness& h, const std::function<void()>& step) {
  int caught = 0;
  // The trap is a lambda without captures, so it reaches the local through a static pointer. The
  // pointer is set by a separate assignment because a static's initializer runs only on the first
  // call, and later calls have a new `caught`.
  static int* sink;
  sink = &caught;
  ErrorTrap([](const RunTimeError& error) {
    *sink = error.number;
    EndProgram();
  });
  h.Run(step);
  // Taken away before returning, since `sink` would otherwise point at a local that is gone when a
  // later error reaches the trap.
  ErrorTrap(nullptr);
  return caught;
}

// Uses file number 1, which must be free. The end is tested before each read because reading past
// it raises error 62, so an empty file gives no lines.
std::vector<std::string> ReadAllLines(const std::string& name) {
  std::vector<std::string> lines;
  FileOpen(1, name, FileMode::kInput);
  while (!FileEof(1)) lines.push_back(FileLineInput(1));
  FileClose(1);
  return lines;
}

}  // namespace

TEST(Files, LineEndsAsBoardsWriteThem) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
  };
  // The Ctrl-Z content is split into two literals because "\x1ab" would be read as a single hex
  // escape. Its "b" lies after the mark and must not come back as a line.
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"no end on the last line", "a\r\nb", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"empty lines", "\r\n\n", {"", ""}},
      {"Ctrl-Z ends the text",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.WriteFile("T.TXT", c.content);
    std::vector<std::string> lines;
    ASSERT_FALSE(h.Run([&] { lines = ReadAllLines("T.TXT"); }));
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(Files, NamesMatchIgnoringCase) {
  DoorHarness h;
  std::filesystem::create_directories(h.Path("Node1"));
  h.WriteFile("Node1/door.sys", "x\r\n");
  // Both the directory and the file name differ in case from what is on disk, so each part of the
  // path has to be matched by itself.
  const std::string upper = h.Path("") + "NODE1/DOOR.SYS";
  EXPECT_TRUE(FileExists(upper));
  EXPECT_EQ(ResolvePath(upper), h.Path("Node1/door.sys"));
  // A new file takes the name as given, in the directory that matched.
  EXPECT_EQ(ResolvePath(h.Path("") + "NODE1/NEW.TXT"), h.Path("Node1/NEW.TXT"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(h.Path("Node1")));
}

TEST(Files, StatusTellsKindOwnerAndTimeAsTheSystemDoes) {
  DoorHarness h;
  h.WriteFile("plain.txt", "x");
  std::filesystem::create_directories(h.Path("dir"));
  std::filesystem::create_symlink(h.Path("dir"), h.Path("link"));
  std::filesystem::create_symlink(h.Path("gone"), h.Path("dangling"));
  // UTIME_OMIT leaves the access time alone. The modification time has a nanosecond part so that a
  // status cut to whole seconds would fail below.
  const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, h.Path("plain.txt").c_str(), times, 0), 0);
  ASSERT_EQ(chmod(h.Path("plain.txt").c_str(), 0604), 0);
  struct Case {
    const char* name;
    std::string path;
    bool followLink;
    FileKind kind;
    int error;
  };
  // Unlike ResolvePath, the status query takes names exactly: PLAIN.TXT is missing although
  // plain.txt is there. A missing file keeps the system's reason, ENOENT for no such name and
  // ENOTDIR for a path that runs through a plain file.
  const Case cases[] = {
      {"regular file", h.Path("plain.txt"), true, FileKind::kRegular, 0},
      {"directory", h.Path("dir"), true, FileKind::kDirectory, 0},
      {"link followed", h.Path("link"), true, FileKind::kDirectory, 0},
      {"link itself", h.Path("link"), false, FileKind::kLink, 0},
      {"dangling link followed", h.Path("dangling"), true, FileKind::kMissing, ENOENT},
      {"dangling link itself", h.Path("dangling"), false, FileKind::kLink, 0},
      {"missing", h.Path("nothing"), true, FileKind::kMissing, ENOENT},
      {"no name matching", h.Path("PLAIN.TXT"), true, FileKind::kMissing, ENOENT},
      {"through a file", h.Path("plain.txt/x"), true, FileKind::kMissing, ENOTDIR},
      {"character device", "/dev/null", true, FileKind::kCharDevice, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileStatus status = FileStatusOf(c.path, c.followLink);
    EXPECT_EQ(status.kind, c.kind);
    EXPECT_EQ(status.error, c.error);
  }
  const FileStatus plain = FileStatusOf(h.Path("plain.txt"), false);
  EXPECT_EQ(plain.owner, geteuid());
  EXPECT_EQ(plain.mode, 0604u);
  EXPECT_EQ(plain.modified.tv_sec, 1234567890);
  EXPECT_EQ(plain.modified.tv_nsec, 123456789);
}

TEST(Files, RewriteKeepsTheExistingNameAndItsPermissions) {
  DoorHarness h;
  h.WriteFile("door.sys", "old\r\n");
  // A new file under the common umask 022 would get 0644, so finding 0640 afterwards shows that
  // the old permissions were carried over.
  chmod(h.Path("door.sys").c_str(), 0640);
  ASSERT_FALSE(h.Run([] {
    FileOpen(2, "DOOR.SYS", FileMode::kOutput);
    FilePrintLine(2, "new");
    FileClose(2);
  }));
  EXPECT_EQ(h.ReadFile("door.sys"), "new\r\n");
  EXPECT_FALSE(h.Exists("DOOR.SYS"));
  struct stat st {};
  stat(h.Path("door.sys").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.Path("")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Files, RecordsPatchTheOldBytes) {
  DoorHarness h;
  // The file is 148 bytes: record 1 covers the first 128 and the other 20 belong to no record.
  // Only byte 0 may change, and the file must not be cut at the record's end.
  h.WriteFile("REC.DAT", std::string(128, 'a') + "tail past the record");
  ASSERT_FALSE(h.Run([] {
    FileOpen(3, "REC.DAT", FileMode::kRandomWrite, 128);
    std::string record = FileGetRecord(3, 1);
    record[0] = 'Z';
    FilePutRecord(3, 1, record);
    FileClose(3);
  }));
  EXPECT_EQ(h.ReadFile("REC.DAT"), "Z" + std::string(127, 'a') + "tail past the record");
}

TEST(Files, RunTimeErrors) {
  DoorHarness h;
  h.WriteFile("ONE.TXT", "only\r\n");
  h.WriteFile("REC.DAT", std::string(10, 'r'));
  struct Case {
    const char* name;
    std::function<void()> step;
    int error;
  };
  // Records count from 1, so record 0 is refused with 63. The name with a NUL passes its length,
  // 12, because a string built from the bare literal would stop at "ONE.TXT" and be a good name.
  const Case cases[] = {
      {"missing file", [] { FileOpen(1, "NONE.TXT", FileMode::kInput); }, 53},
      {"missing directory", [] { FileOpen(1, "NODIR/X.TXT", FileMode::kOutput); }, 76},
      {"input past end",
       [] {
         FileOpen(1, "ONE.TXT", FileMode::kInput);
         FileLineInput(1);
         FileLineInput(1);
       },
       62},
      {"record 0",
       [] {
         FileOpen(1, "REC.DAT", FileMode::kRandomRead, 400);
         FileGetRecord(1, 0);
       },
       63},
      {"file already open",
       [] {
         FileOpen(1, "ONE.TXT", FileMode::kInput);
         FileOpen(1, "ONE.TXT", FileMode::kInput);
       },
       55},
      {"a directory where a file is written", [] { FileOpen(1, ".", FileMode::kOutput); }, 75},
      {"a name with a NUL byte",
       [] { FileOpen(1, std::string("ONE.TXT\0junk", 12), FileMode::kOutput); }, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(h, c.step), c.error);
    // A step that fails midway can leave file number 1 open, and the next case's open of that
    // number would then raise 55 instead of its own error.
    FileAbandonAll();
  }
  // A record past the end of the file reads as zeros.
  std::string record;
  ASSERT_FALSE(h.Run([&] {
    // With 400-byte records, record 2 would start at byte 400 of a file that has only 10.
    FileOpen(1, "REC.DAT", FileMode::kRandomRead, 400);
    record = FileGetRecord(1, 2);
    FileClose(1);
  }));
  EXPECT_EQ(record, std::string(400, '\0'));
}

TEST(Files, AFailedWriteLeavesTheOldFileWhole) {
  DoorHarness h;
  const std::string old = "the board's file\r\n";
  h.WriteFile("DROP.TXT", old);
  const pid_t child = fork();
  if (child == 0) {
    // Going over the size limit sends SIGXFSZ, which kills the process by default. Ignored, it
    // lets the write fail with EFBIG, which the door can report.
    signal(SIGXFSZ, SIG_IGN);
    // The limit holds for the whole process and its hard value cannot be raised again without
    // privilege, hence the child. The 1000 bytes written below go well past 100.
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    int error = 0;
    static int* sink = &error;
    ErrorTrap([](const RunTimeError& raised) {
      *sink = raised.number;
      EndProgram();
    });
    h.Run([] {
      FileOpen(1, "DROP.TXT", FileMode::kOutput);
      FilePrint(1, std::string(1000, 'x'));
      FileClose(1);
    });
    // The error number travels as the exit status, which has room for 0 to 255. _exit also skips
    // the destructors of the child's copy of the harness.
    _exit(error);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 57);
  EXPECT_EQ(h.ReadFile("DROP.TXT"), old);
  // One entry means that no partly written file stays beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(h.Path("")),
                          std::filesystem::directory_iterator()),
            1);
}

// A new file goes only where no file (nor link) is, and one the system
// would not take whole does not stay.
TEST(Files, ANewFileIsMadeOnlyWhereNothingIsAndNeverLeftHalfWritten) {
  DoorHarness h;
  h.WriteFile("TAKEN", "the sysop's");
  // The link's target does not exist, so a create that followed links would succeed and make AIM.
  // The test wants EEXIST and AIM still absent.
  std::filesystem::create_symlink(h.Path("AIM"), h.Path("LINK"));
  // Fixed so that the mode is predictable: 0664 asked for under umask 022 gives 0644.
  const mode_t mask = umask(022);
  struct Case {
    const char* name;
    int error;
    bool created;
  };
  const Case cases[] = {
      {"NEW", 0, true},
      {"TAKEN", EEXIST, false},
      {"LINK", EEXIST, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NewFileResult result = FileWriteNew(h.Path(c.name), "new bytes", 0664);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.created, c.created);
  }
  umask(mask);
  EXPECT_EQ(h.ReadFile("NEW"), "new bytes");
  EXPECT_EQ(std::filesystem::status(h.Path("NEW")).permissions(),
            static_cast<std::filesystem::perms>(0644));
  EXPECT_EQ(h.ReadFile("TAKEN"), "the sysop's");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(h.Path("AIM"))));

  // Past a file-size limit: made, not written whole, removed again.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const NewFileResult result = FileWriteNew(h.Path("BIG"), std::string(1000, 'x'), 0600);
    // `created` stays true though the file is removed again: it tells that the file was made, and
    // `error` tells why it was not kept.
    _exit(result.created && result.error == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(h.Exists("BIG"));
}
