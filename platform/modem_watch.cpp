/*
 * Keeps a line's last known DCD state in a block shared by the watch and a detached thread. The
 * thread blocks in the driver, records the carrier, then signals an eventfd that the door polls
 * and drains. Whichever side lets go last closes both descriptors.
 */
#include "platform/modem_watch.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace {

class LinuxModemLines : public ModemLines {
 public:
  bool Get(int fd, int& lines) override { return ioctl(fd, TIOCMGET, &lines) == 0; }
  bool WaitChange(int fd, int mask) override {
    if (ioctl(fd, TIOCMIWAIT, mask) == 0) return true;
    return errno == EINTR;  // a signal: look at the lines again
  }
};

}  // namespace

// Static, since a detached thread may still use the reference after its watch is gone.
ModemLines& SystemModemLines() {
  static LinuxModemLines lines;
  return lines;
}

struct ModemWatch::Shared {
  ModemLines& lines;
  int fd = -1;
  int wake = -1;
  std::atomic<bool> carrier{true};
  std::atomic<bool> watching{true};
  std::atomic<bool> stop{false};

  Shared(ModemLines& l, int f) : lines(l), fd(f) {}
  ~Shared() {
    if (fd >= 0) close(fd);
    if (wake >= 0) close(wake);
  }
  void Record() {
    int bits = 0;
    // A failed read counts as carrier lost.
    carrier = lines.Get(fd, bits) && (bits & TIOCM_CAR);
  }
  void Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake, &one, sizeof one);
  }
};

ModemWatch::ModemWatch(ModemLines& lines, int fd)
    : shared_(std::make_shared<Shared>(lines, fcntl(fd, F_DUPFD_CLOEXEC, 0))) {
  shared_->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (shared_->fd < 0 || shared_->wake < 0) {
    shared_->watching = false;
    return;
  }
  shared_->Record();
  std::thread([shared = shared_] {
    while (!shared->stop) {
      if (!shared->lines.WaitChange(shared->fd, TIOCM_CD)) {
        // Cleared before the wake, so the woken door already finds it false.
        shared->watching = false;
        shared->Wake();
        return;
      }
      if (shared->stop) return;
      shared->Record();
      shared->Wake();
      if (!shared->carrier) return;  // gone for this call: nothing more to watch
    }
  }).detach();
}

ModemWatch::~ModemWatch() {
  // Set before Cancel, so a thread it releases sees the flag and leaves without recording.
  shared_->stop = true;
  shared_->lines.Cancel();
}

bool ModemWatch::Watching() const { return shared_->watching; }

bool ModemWatch::Carrier() const { return shared_->carrier; }

int ModemWatch::WakeFd() const { return shared_->wake; }

void ModemWatch::Drain() {
  uint64_t count = 0;
  // One read zeroes the counter however many wakes piled up; with none pending it fails at once
  // instead of blocking.
  [[maybe_unused]] const ssize_t n = read(shared_->wake, &count, sizeof count);
}

void ModemWatch::Refresh() { shared_->Record(); }
