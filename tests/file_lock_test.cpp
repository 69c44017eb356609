#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/errors.h"
#include "tests/support/door_harness.h"

namespace {

// 1 when another process finds the lock taken, 0 when it gets it at once.
int TakenForAnotherProcess(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) _exit(2);
    _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(FileLock, HeldUntilClosedAgainstOtherProcesses) {
  DoorHarness h;
  const std::string path = h.Path("ZELKVON.LCK");
  {
    FileLock lock("ZELKVON.LCK");
    EXPECT_EQ(TakenForAnotherProcess(path), 1);
    lock.Close();
    EXPECT_EQ(TakenForAnotherProcess(path), 0);
    FileLock again("ZELKVON.LCK");
    EXPECT_EQ(TakenForAnotherProcess(path), 1);
  }
  // Released when it goes out of scope, also on the way out of an error.
  EXPECT_EQ(TakenForAnotherProcess(path), 0);
}

TEST(FileLock, LockFileThatCannotBeMadeIsARunTimeError) {
  struct Case {
    const char* path;
    int error;
  };
  const Case cases[] = {{"NODIR/ZELKVON.LCK", 75}, {"ADIR", 75}, {"", 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DoorHarness h;
    mkdir(h.Path("ADIR").c_str(), 0777);
    static int raised;
    raised = 0;
    ErrorTrap([](int number, int) {
      raised = number;
      EndProgram();
    });
    EXPECT_TRUE(h.Run([&] { FileLock lock(c.path); }));
    EXPECT_EQ(raised, c.error);
  }
}
