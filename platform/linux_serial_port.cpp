#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error_detail.h"
#include "platform/linux_services.h"
#include "platform/safe_file.h"
#include "platform/signals.h"

namespace {

// Output that the line takes none of for this long is a lost carrier.
constexpr double kStalledSeconds = 60;

double MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Enough for any burst a caller can type; beyond it bytes stay in the kernel.
constexpr size_t kBufferCap = 64 * 1024;

speed_t SpeedOf(long rate) {
  switch (rate) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

void MakeRaw(termios& t, int dataBits, int parity, long rate, int flow) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD;
  if (rate != 0) {
    // Rate 0 keeps the rate and line format the board left.
    const speed_t speed = SpeedOf(rate);
    if (speed != B0) {
      cfsetispeed(&t, speed);
      cfsetospeed(&t, speed);
    }
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= dataBits == 7 ? CS7 : CS8;
    if (parity == 1 || parity == 2) t.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
  }
  if (flow & 2) {
    t.c_cflag |= CRTSCTS;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  }
  if (flow & 1) t.c_iflag |= IXON | IXOFF;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

}  // namespace

LinuxSerialPort::~LinuxSerialPort() { Release(); }

std::string LinuxSerialPort::DevicePath(int port) {
  const std::string name = "ZELKVON_COM" + std::to_string(port);
  if (const char* value = std::getenv(name.c_str()); value && *value) return value;
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool LinuxSerialPort::UsesStdio(int port) {
  const std::string name = "ZELKVON_COM" + std::to_string(port);
  const char* value = std::getenv(name.c_str());
  return value && std::string(value) == "stdio";
}

bool LinuxSerialPort::IsOwnTerminal(int port) {
  // The controlling terminal's device, as the kernel keeps it for the
  // process (field 7 of /proc/self/stat, after the name in parentheses).
  std::string stat;
  if (ReadRegularFile("/proc/self/stat", 4096, stat, false) != 0) return false;
  const size_t name = stat.rfind(')');
  if (name == std::string::npos) return false;
  // After the name: the state, the parent, the group, the session, the terminal.
  const char* field = stat.c_str() + name + 1;
  for (int skipped = 0; skipped < 4 && *field; ++skipped) {
    while (*field == ' ') ++field;
    while (*field && *field != ' ') ++field;
  }
  char* end = nullptr;
  const long terminal = std::strtol(field, &end, 10);
  if (end == field || terminal == 0) return false;
  const auto major = static_cast<unsigned>((terminal >> 8) & 0xfff);
  const auto minor = static_cast<unsigned>((terminal & 0xff) | ((terminal >> 12) & 0xfff00));
  struct stat line {};
  const bool found = UsesStdio(port) ? fstat(STDIN_FILENO, &line) == 0
                                     : ::stat(DevicePath(port).c_str(), &line) == 0;
  return found && S_ISCHR(line.st_mode) && ::major(line.st_rdev) == major &&
         ::minor(line.st_rdev) == minor;
}

int LinuxSerialPort::GivenFd(int port) const {
  if (handleFd_ >= 0 && port == handlePort_) return handleFd_;
  return UsesStdio(port) ? 0 : -1;
}

bool LinuxSerialPort::Open(int port, int dataBits, int parity, long rate, int flow) {
  const int given = GivenFd(port);
  const std::string path = given >= 0 ? "" : DevicePath(port);
  // A reopen of the same line keeps it held and raw.
  const bool reopen =
      inFd_ >= 0 && (given >= 0 ? stdio_ && inFd_ == given : !stdio_ && path == path_);
  Close();
  lost_ = false;
  known_ = false;
  if (reopen && stdio_) {
    open_ = true;  // still raw from the first open
    return true;
  }
  if (!reopen) {
    Release();
    // Standard input or a descriptor the board handed down: not ours to close.
    stdio_ = given >= 0;
    path_ = path;
  }
  if (stdio_) {
    inFd_ = given;
    outFd_ = given == 0 ? 1 : given;
    OpenWriteSide();
  } else {
    // A reopen takes the new descriptor before it lets go of the old one:
    // the device never has no holder, so neither a hang-up on close nor the
    // kernel's cooked mode ever reaches the caller in between.
    const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      NoteErrorDetail("open", path_, errno);
      return false;
    }
    // The caller's line is a terminal device: a regular file (or a FIFO,
    // or /dev/null) named by mistake would take the game in place of what
    // it held, and the call would end as a lost carrier, not as an error.
    if (!isatty(fd)) {
      close(fd);
      NoteErrorDetail("open", path_, "not a terminal device");
      return false;
    }
    if (reopen) close(inFd_);
    inFd_ = outFd_ = writeFd_ = fd;
    outSocket_ = false;
  }
  if (!reopen) saved_ = tcgetattr(inFd_, &savedTermios_) == 0;
  if (saved_) {
    termios raw = savedTermios_;
    MakeRaw(raw, dataBits, parity, rate, flow);
    tcsetattr(inFd_, TCSANOW, &raw);
  }
  if (!reopen) {
    int lines = 0;
    modemLines_ = inFd_ != 0 && lines_.Get(inFd_, lines);
    if (modemLines_) watch_ = std::make_unique<ModemWatch>(lines_, inFd_);
  } else if (watch_) {
    watch_->Refresh();
  }
  open_ = true;
  return true;
}

void LinuxSerialPort::Restore() {
  if (!saved_) return;
  termios back = savedTermios_;
  // Closing must never hang up the caller: the board still needs the line.
  if (!stdio_) back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  // Let what was sent reach the caller, but never wait on a stuck line.
  for (int i = 0; i < 20; ++i) {
    int queued = 0;
    if (ioctl(outFd_, TIOCOUTQ, &queued) != 0 || queued == 0 || lost_) break;
    poll(nullptr, 0, 100);
  }
  tcsetattr(inFd_, TCSANOW, &back);
  saved_ = false;
}

void LinuxSerialPort::Close() {
  if (!open_) return;
  Fill();  // what the caller typed survives a close and reopen
  open_ = false;
  // The line stays raw and held until the program ends (Release): put back
  // in between, it would echo and buffer what the caller types.
}

void LinuxSerialPort::Release() {
  open_ = false;
  known_ = false;
  watch_.reset();
  if (inFd_ < 0) return;
  Restore();
  if (!stdio_) close(inFd_);
  if (writeOwned_) close(writeFd_);
  writeOwned_ = false;
  inFd_ = outFd_ = writeFd_ = -1;
  path_.clear();
}

// A handed-down descriptor may block (most boards hand one down so), and
// setting O_NONBLOCK on it would change the board's own: a caller who stops
// reading must not hold the door in a write all the same.
void LinuxSerialPort::OpenWriteSide() {
  struct stat st {};
  outSocket_ = fstat(outFd_, &st) == 0 && S_ISSOCK(st.st_mode);
  writeFd_ = outFd_;
  writeOwned_ = false;
  if (outSocket_) return;
  const std::string again = "/proc/self/fd/" + std::to_string(outFd_);
  const int fd = open(again.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // as before: writes that may block
  writeFd_ = fd;
  writeOwned_ = true;
}

ssize_t LinuxSerialPort::WriteSome(std::string_view bytes) {
  if (outSocket_) return send(outFd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(writeFd_, bytes.data(), bytes.size());
}

void LinuxSerialPort::Polled(short lineEvents, short wakeEvents) {
  if (!open_) return;
  if ((wakeEvents & POLLIN) && watch_) watch_->Drain();
  known_ = true;
  readable_ = lineEvents & POLLIN;
  if (lineEvents & (POLLHUP | POLLERR | POLLNVAL)) {
    Fill();  // keep what arrived before the hang-up
    MarkLost();
  }
}

// One read of what the line holds; false when nothing more can come now.
bool LinuxSerialPort::ReadChunk() {
  char chunk[4096];
  const ssize_t n = read(inFd_, chunk, sizeof chunk);
  if (n > 0) {
    buffer_.append(chunk, static_cast<size_t>(n));
    return static_cast<size_t>(n) == sizeof chunk;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  MarkLost();  // end of input or EIO: the line is gone
  return false;
}

void LinuxSerialPort::Fill() {
  if (!open_ || lost_) return;
  if (head_ > 0 && head_ == buffer_.size()) {
    buffer_.clear();
    head_ = 0;
  }
  while (buffer_.size() - head_ < kBufferCap) {
    if (known_) {
      // The wait's poll said whether input is there; a read that takes less
      // than it asked for has taken it all.
      if (!readable_) return;
      readable_ = ReadChunk();
      continue;
    }
    pollfd p{inFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) MarkLost();
      return;
    }
    if (!ReadChunk()) return;
  }
}

void LinuxSerialPort::Flush() {
  known_ = false;  // everything the line holds goes, not only what was seen
  Fill();
  buffer_.clear();
  head_ = 0;
}

int LinuxSerialPort::Waiting() {
  if (head_ == buffer_.size()) Fill();
  return static_cast<int>(buffer_.size() - head_);
}

int LinuxSerialPort::Read() {
  if (Waiting() == 0) return -1;
  return static_cast<unsigned char>(buffer_[head_++]);
}

bool LinuxSerialPort::CarrierLost() {
  if (!open_) return false;
  if (lost_ || HangupSignalled()) return true;
  if (modemLines_) {
    if (watch_ && watch_->Watching()) return !watch_->Carrier();
    int lines = 0;
    if (!lines_.Get(inFd_, lines)) return true;
    return !(lines & TIOCM_CAR);
  }
  if (known_) return false;  // the wait's poll saw the line standing
  pollfd p{inFd_, 0, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    Fill();  // keep what arrived before the hang-up
    MarkLost();
  }
  return lost_;
}

bool LinuxSerialPort::Write(std::string_view bytes) {
  if (!open_) return true;
  double progress = MonotonicNow();
  // Asked at the first wait: a time already up (the farewell being written)
  // is no reason to give up.
  int upAtStart = -1;
  while (!bytes.empty()) {
    if (CarrierLost()) return false;
    const ssize_t n = WriteSome(bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      progress = MonotonicNow();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A caller who takes nothing for a minute (a stalled or hostile
      // client) is as good as gone: the door must not keep the node.
      if (MonotonicNow() - progress > kStalledSeconds) {
        MarkLost();
        return false;
      }
      if (timeUp_) {
        const bool up = timeUp_();
        if (upAtStart < 0) upAtStart = up ? 1 : 0;
        if (up && upAtStart == 0) {
          MarkLost();
          return false;
        }
      }
      // Held back by CTS or a full buffer: wait, watching the carrier.
      known_ = false;
      pollfd p{writeFd_, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    MarkLost();
    return false;
  }
  return true;
}

namespace {

void NoteDescriptor(std::vector<HandedDown>& fds, int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0) fds.push_back({fd, st.st_dev, st.st_ino});
}

bool WasInherited(const std::vector<HandedDown>& fds, int fd, const struct stat& now) {
  for (const HandedDown& d : fds) {
    if (d.fd == fd) return d.dev == now.st_dev && d.ino == now.st_ino;
  }
  return false;
}

// Why a socket is not a caller's line; empty when it is one.
std::string SocketFault(int fd) {
  int type = 0;
  int listening = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return "not a usable socket";
  if (type != SOCK_STREAM) return "a socket that is not a connected stream";
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening) {
    return "a listening socket, not a connected caller";
  }
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return "a socket connected to no caller";
  }
  return "";
}

}  // namespace

std::vector<HandedDown> InheritedDescriptors() {
  std::vector<HandedDown> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const int fd = static_cast<int>(std::strtol(e->d_name, nullptr, 10));
      if (fd != dirfd(d)) NoteDescriptor(fds, fd);
    }
    closedir(d);
    return fds;
  }
  const long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = 0; fd < (limit > 0 && limit < 65536 ? limit : 1024); ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) NoteDescriptor(fds, fd);
  }
  return fds;
}

HandleKind LinuxSerialPort::DescribeHandle(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return HandleKind::kClosed;
  const std::string device = "/dev/fd/" + std::to_string(fd);
  const auto refuse = [&](const char* why) {
    NoteErrorDetail("use", device, why);
    return HandleKind::kOther;
  };
  // Only what the board handed down: never a descriptor the door opened
  // itself (its console socket, its lock, a file).
  if (!WasInherited(handedDown_, fd, st))
    return refuse("the door's own descriptor, not one the board handed down");
  if (S_ISSOCK(st.st_mode)) {
    const std::string fault = SocketFault(fd);
    if (!fault.empty()) return refuse(fault.c_str());
    return HandleKind::kSocket;
  }
  if (isatty(fd)) {
    // The door's controlling terminal is the sysop's, never the caller's.
    if (tcgetsid(fd) >= 0)
      return refuse("the door's own controlling terminal, not a caller's line");
    return HandleKind::kTerminal;
  }
  return refuse("neither a connected socket nor a terminal");
}

void LinuxSerialPort::UseHandle(int port, int fd) {
  handlePort_ = port;
  handleFd_ = fd;
}

std::string LinuxSerialPort::LineText() {
  if (!open_) return "no line open";
  struct stat st {};
  const bool socket = fstat(inFd_, &st) == 0 && S_ISSOCK(st.st_mode);
  const std::string kind = socket ? "a socket" : isatty(inFd_) ? "the terminal" : "the line";
  if (handleFd_ >= 0)
    return kind + " the board handed down as descriptor " + std::to_string(handleFd_);
  if (stdio_) return kind + " on standard input and output";
  return kind + " " + path_;
}

bool LinuxSerialPort::IsSocket() {
  struct stat st {};
  return open_ && fstat(inFd_, &st) == 0 && S_ISSOCK(st.st_mode);
}
