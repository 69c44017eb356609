#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/linux_services.h"
#include "tests/support/door_harness.h"
#include "tests/support/fault_support.h"

namespace {

// 1 when another process finds the lock taken, 0 when it gets it at once.
int TakenForAnotherProcess(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) _exit(2);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    _exit(fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : 1);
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
    ErrorTrap([](const RunTimeError& error) {
      raised = error.number;
      EndProgram();
    });
    EXPECT_TRUE(h.Run([&] { FileLock lock(c.path); }));
    EXPECT_EQ(raised, c.error);
  }
}

// Anyone who can open the lock file can hold a lock on it: a new one is the
// door's user's and group's only, whatever the umask, and an old one of the
// door's own that others could read loses that.
TEST(FileLock, OnlyTheDoorsUserAndGroupMayOpenIt) {
  struct Case {
    const char* name;
    mode_t umaskBits;
    int oldMode;  // -1: no lock file yet
    mode_t after;
  };
  const Case cases[] = {
      {"new, the usual umask", 022, -1, 0660},   {"new, a permissive umask", 0, -1, 0660},
      {"new, a strict umask", 077, -1, 0660},    {"old, readable by all", 022, 0644, 0640},
      {"old, writable by all", 022, 0666, 0660}, {"old, already the door's own", 022, 0600, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    const std::string path = h.Path("ZELKVON.LCK");
    if (c.oldMode >= 0) {
      std::ofstream(path).close();
      chmod(path.c_str(), static_cast<mode_t>(c.oldMode));
    }
    const mode_t before = umask(c.umaskBits);
    {
      FileLock lock("ZELKVON.LCK");
      EXPECT_TRUE(lock.Held());
    }
    umask(before);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after);
  }
}

// The sysop's commands wait in the kernel: they get the lock as soon as the
// other door lets go, and give up at their bound when it never does.
TEST(FileLock, AWaitInTheKernelEndsAtTheReleaseOrAtItsBound) {
  DoorHarness h;
  const std::string path = h.Path("ZELKVON.LCK");
  FileLock other("ZELKVON.LCK");
  ASSERT_TRUE(other.Held());
  {
    FileLock mine("ZELKVON.LCK");
    EXPECT_FALSE(mine.Held());
    EXPECT_FALSE(mine.WaitUpTo(1)) << "the other door never let go";
  }
  FileLock mine("ZELKVON.LCK");
  std::thread release([&] {
    while (!SomeoneWaitsForLock(path)) std::this_thread::yield();
    other.Close();
  });
  EXPECT_TRUE(mine.WaitUpTo(60));
  release.join();
  EXPECT_EQ(TakenForAnotherProcess(path), 1);
}

// A door waiting for the list between its looks at its events waits in the
// kernel's queue too, so the lock passes to it the moment it is let go
// (doors that quit together are not spaced out by a retry interval).
TEST(FileLock, TheDoorsWaitBetweenItsEventsIsInTheKernelsQueue) {
  DoorHarness h;
  const std::string path = h.Path("ZELKVON.LCK");
  LinuxClock clock;
  LinuxConsole console(false);
  LinuxSerialPort port;
  LinuxWaiter waiter(clock, console, port);
  FileLock other("ZELKVON.LCK");
  FileLock mine("ZELKVON.LCK");
  EXPECT_FALSE(waiter.SleepOnLock(mine, 0.2)) << "the other door never let go";
  std::atomic<bool> queued{false};
  std::thread release([&] {
    const double end = clock.Monotonic() + 10;
    while (!SomeoneWaitsForLock(path) && clock.Monotonic() < end) std::this_thread::yield();
    queued = SomeoneWaitsForLock(path);
    other.Close();
  });
  bool held = false;
  for (int look = 0; look < 200 && !held; ++look) held = waiter.SleepOnLock(mine, 0.1);
  release.join();
  EXPECT_TRUE(queued) << "the waiter was never in the kernel's queue";
  EXPECT_TRUE(held);
}
