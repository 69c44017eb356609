#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux_services.h"
#include "term/render.h"

namespace {
// How long a lone ESC waits for the rest of a key's sequence.
constexpr int kEscapeWaitMs = 25;

// Autowrap off, so the bottom-right cell never scrolls the terminal.
constexpr const char* kStart = "\x1b[?7l\x1b[0m\x1b[2J";
constexpr const char* kEnd = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";

bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}
}  // namespace

LinuxConsole::LinuxConsole(bool attach) {
  if (!attach || !isatty(0) || !isatty(1) || tcgetattr(0, &saved_) != 0) return;
  attached_ = true;
  EnterRaw();
  Send(kStart);
}

LinuxConsole::~LinuxConsole() { Detach(); }

void LinuxConsole::EnterRaw() {
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &raw);
  raw_ = true;
}

void LinuxConsole::Send(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = write(1, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

void LinuxConsole::Detach() {
  if (!attached_) return;
  Send(kEnd);
  if (raw_) tcsetattr(0, TCSANOW, &saved_);
  raw_ = false;
  attached_ = false;
}

void LinuxConsole::PollKeys(std::vector<PcKey>& out) {
  if (!attached_) return;
  while (Readable(0, 0)) {
    char bytes[256];
    const ssize_t n = read(0, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {
      // The sysop's terminal went away: carry on headless.
      Detach();
      return;
    }
    decoder_.Feed(std::string_view(bytes, static_cast<size_t>(n)), out);
    if (decoder_.Pending() && !Readable(0, kEscapeWaitMs)) decoder_.Flush(out);
  }
}

void LinuxConsole::Refresh(const Screen& screen) {
  if (!attached_) return;
  const std::string bytes = RenderScreen(haveShown_ ? &shown_ : nullptr, screen, bellsShown_);
  if (!bytes.empty()) Send(bytes);
  shown_ = screen;
  haveShown_ = true;
  bellsShown_ = screen.Bells();
}

void LinuxConsole::Suspend() {
  if (!attached_) return;
  Send("\x1b[0m\x1b[?7h\x1b[?25h\x1b[2J\x1b[H");
  tcsetattr(0, TCSANOW, &saved_);
  raw_ = false;
}

void LinuxConsole::Resume() {
  if (!attached_) return;
  EnterRaw();
  Send(kStart);
  haveShown_ = false;  // the shell drew over everything
}
