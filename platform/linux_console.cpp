#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/linux_services.h"
#include "platform/signals.h"

namespace {
// How long a lone ESC waits for the rest of a key's sequence.
constexpr int kEscapeWaitMs = 25;

// Autowrap off, so the bottom-right cell never scrolls the terminal.
constexpr const char* kStart = "\x1b[?7l\x1b[0m\x1b[2J";
constexpr const char* kEnd = "\x1b[0m\x1b[?7h\x1b[?25h";

// A hang-up or error counts as readable, so the read that follows meets it and PollKeys can
// detach.
bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}
}  // namespace

LinuxConsole::LinuxConsole(bool attach) {
  if (!attach || !isatty(0) || !isatty(1) || tcgetattr(0, &saved_) != 0) return;
  attached_ = true;
  ReadSize();
  EnterRaw();
  Send(kStart);
}

LinuxConsole::~LinuxConsole() { Detach(); }

void LinuxConsole::ReadSize() {
  drawn_ = nullptr;  // a new size is drawn whole
  winsize ws{};
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    view_.SetSize(TermSize{ws.ws_row, ws.ws_col});
  } else {
    view_.SetSize(TermSize{});
  }
}

void LinuxConsole::EnterRaw() {
  // Built from the saved settings each time, so Resume gets the same raw mode whatever a shell
  // left behind.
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
  // With 25 rows this goes to row 25, where the line feed scrolls and later output starts on a
  // fresh line.
  Send("\x1b[" + std::to_string(view_.Size().rows) + ";1H\r\n");
  if (raw_) tcsetattr(0, TCSANOW, &saved_);
  raw_ = false;
  attached_ = false;
  // With its own terminal gone, the door's console is free to attach to.
  if (mirror_) mirror_->SetHolder("");
}

// The mirror is only borrowed: Detach, which the destructor also runs, still calls it, so it must
// outlive this console or be cleared with Serve(nullptr).
void LinuxConsole::Serve(ConsoleMirror* mirror) {
  mirror_ = mirror;
  if (mirror_ && attached_) {
    const char* tty = ttyname(0);
    mirror_->SetHolder(std::string("the door's own terminal") +
                       (tty ? std::string(" ") + tty : ""));
  }
}

void LinuxConsole::AddPollFds(std::vector<pollfd>& fds) const {
  if (attached_) fds.push_back({0, POLLIN, 0});
  if (mirror_) mirror_->AddPollFds(fds);
}

void LinuxConsole::NoteReady(const std::vector<pollfd>& fds) {
  if (mirror_) mirror_->NoteReady(fds);
  if (!attached_) return;
  for (const pollfd& p : fds) {
    if (p.fd != 0) continue;
    keysKnown_ = true;
    keysReady_ = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

void LinuxConsole::PollKeys(std::vector<PcKey>& out) {
  if (mirror_) mirror_->ServiceIfDue(out);
  if (!attached_) return;
  while (keysKnown_ ? keysReady_ : Readable(0, 0)) {
    char bytes[256];
    const ssize_t n = read(0, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {
      // The sysop's terminal went away: carry on headless.
      Detach();
      lost_ = true;
      return;
    }
    // A read that took less than it asked for took all there was.
    if (keysKnown_) keysReady_ = static_cast<size_t>(n) == sizeof bytes;
    const ConsoleInput input =
        TakeConsoleBytes(std::string_view(bytes, static_cast<size_t>(n)), false, decoder_, out);
    if (input.redraw) {
      view_.Invalidate();  // drawn whole at the next refresh
      drawn_ = nullptr;
    }
    if (decoder_.Pending()) {
      // The rest of a key's sequence follows, or a lone ESC was meant.
      if (Readable(0, kEscapeWaitMs)) {
        keysReady_ = true;
      } else {
        decoder_.Flush(out);
      }
    }
  }
}

void LinuxConsole::Refresh(const Screen& screen) {
  if (mirror_) mirror_->Refresh(screen);
  if (!attached_) return;
  if (TakeResizeSignal()) ReadSize();
  // The picture the terminal has: nothing to draw, nor to compare.
  if (drawn_ == &screen && drawnVersion_ == screen.Version()) return;
  const std::string bytes = view_.Draw(screen);
  if (!bytes.empty()) Send(bytes);
  drawn_ = &screen;
  drawnVersion_ = screen.Version();
}

void LinuxConsole::Describe(int node, const std::string& caller, int timeLeft) {
  if (mirror_) mirror_->SetInfo(node, caller, timeLeft);
}

void LinuxConsole::Redraw() {
  view_.Invalidate();
  drawn_ = nullptr;
  if (mirror_) mirror_->Redraw();
}

bool LinuxConsole::TakeLost() {
  bool lost = std::exchange(lost_, false);
  if (mirror_ && mirror_->TakeLost()) lost = true;
  return lost;
}

void LinuxConsole::Suspend() {
  if (!attached_) return;
  Send("\x1b[0m\x1b[?7h\x1b[?25h\x1b[2J\x1b[H");
  tcsetattr(0, TCSANOW, &saved_);
  // attached_ stays set so that Resume can take the terminal back. PollKeys and Refresh use the
  // terminal whenever that flag is set, so they must not be called in between.
  raw_ = false;
}

void LinuxConsole::Resume() {
  keysKnown_ = false;  // the shell had the terminal
  if (!attached_) return;
  EnterRaw();
  Send(kStart);
  ReadSize();  // the shell drew over everything, and the size may have changed in it
}
