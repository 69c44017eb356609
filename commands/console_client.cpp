#include "commands/console_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "console/console_socket.h"
#include "console/console_wire.h"
#include "platform/files.h"
#include "platform/linux_services.h"
#include "platform/owned_fd.h"
#include "platform/signals.h"
#include "term/console_view.h"
#include "term/cp437.h"

namespace {

constexpr int kEscapeWaitMs = 25;
// How long the door may take to answer before it is given up on.
constexpr int kAnswerMs = 5000;
// How long a listing waits for the doors' answers, all asked at once.
constexpr int kListMs = 3000;

// Autowrap off, so the bottom-right cell never scrolls the terminal.
constexpr const char* kStart = "\x1b[?7l\x1b[0m\x1b[2J";
constexpr const char* kLeaveShell = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[2J\x1b[H";

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void Send(int sock, wire::Type type, std::string_view payload = {}) {
  const std::string bytes = wire::Encode(type, payload);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = send(sock, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// Waits for the next message; false on the end of the stream or a timeout.
bool Receive(int sock, wire::Reader& reader, wire::Message& m, int timeoutMs) {
  while (!reader.Next(m)) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char bytes[4096];
    const ssize_t n = recv(sock, bytes, sizeof bytes, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !reader.Feed(std::string_view(bytes, static_cast<size_t>(n)))) return false;
  }
  return true;
}

// A text from the door or a caller, safe to print: CP437 as UTF-8, control
// bytes as '?'.
std::string Shown(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    out += b < 0x20 || b == 0x7F ? std::string("?") : Cp437ToUtf8(b);
  }
  return out;
}

struct Found {
  int fd = -1;
  uid_t owner = 0;  // whose door: the owner of its directory, and its peer
  pid_t pid = 0;
  bool forbidden = false;  // some door's directory was closed to us
};

// A socket is trusted only in a directory that is its owner's alone and
// only when that owner serves it: anything else another user could have
// put there. What is not trusted is told on standard error.
bool Trusted(const SocketDir& dir, const std::string& path, int sock, pid_t& pid) {
  if (const std::string fault = DirFault(dir.path, dir.owner); !fault.empty()) {
    std::fprintf(stderr, "zelkvon: not trusted: %s\n", Shown(fault).c_str());
    return false;
  }
  uid_t uid = 0;
  if (!PeerCredentials(sock, uid, pid) || uid != dir.owner) {
    std::fprintf(stderr, "zelkvon: not trusted: %s is served by user %s, not %s\n",
                 Shown(path).c_str(), Shown(UserName(uid)).c_str(),
                 Shown(UserName(dir.owner)).c_str());
    return false;
  }
  return true;
}

// Connects to the socket `name` in our own directories, then (root may
// attach to anyone's door) in every user's.
Found Connect(const std::string& name) {
  Found found;
  const uid_t me = geteuid();
  for (const SocketDir& dir : ConsoleSearchDirs()) {
    const std::string path = dir.path + "/" + name;
    if (const FileStatus st = FileStatusOf(path, false); st.kind == FileKind::kMissing) {
      if (st.error == EACCES) found.forbidden = true;
      continue;
    }
    // Another user's door is root's business only.
    if (dir.owner != me && me != 0) {
      found.forbidden = true;
      continue;
    }
    const int sock = ConnectTo(path);
    if (sock < 0) {
      if (errno == EACCES) found.forbidden = true;
      continue;
    }
    if (!Trusted(dir, path, sock, found.pid)) {
      close(sock);
      continue;
    }
    found.fd = sock;
    found.owner = dir.owner;
    return found;
  }
  return found;
}

// An F5 typed here: the only thing that may start a shell in this terminal.
bool HasShellKey(const std::vector<PcKey>& keys) {
  static constexpr PcKey kF5{0, static_cast<uint8_t>(scan::kF1 + 4), 0};
  return std::any_of(keys.begin(), keys.end(),
                     [](const PcKey& k) { return k.ascii == kF5.ascii && k.scan == kF5.scan; });
}

// The terminal in raw mode while attached, and back.
class Terminal {
 public:
  Terminal() { tty_ = isatty(0) && isatty(1) && tcgetattr(0, &saved_) == 0; }
  ~Terminal() { Leave(); }
  void Enter() {
    if (tty_) {
      termios raw = saved_;
      cfmakeraw(&raw);
      tcsetattr(0, TCSANOW, &raw);
    }
    raw_ = true;
    WriteAll(1, kStart);
  }
  void Leave() {
    if (!raw_) return;
    raw_ = false;
    WriteAll(1, "\x1b[0m\x1b[?7h\x1b[?25h");
    WriteAll(1, "\x1b[" + std::to_string(Size().rows) + ";1H\r\n");
    if (tty_) tcsetattr(0, TCSANOW, &saved_);
  }
  TermSize Size() const {
    winsize ws{};
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      return TermSize{ws.ws_row, ws.ws_col};
    }
    return TermSize{};
  }

 private:
  bool tty_ = false;
  bool raw_ = false;
  termios saved_{};
};

// The door's F5: a shell in this terminal, ended early if the door asks.
void RunShell(int sock, wire::Reader& reader, Terminal& terminal) {
  terminal.Leave();
  WriteAll(1, kLeaveShell);
  const pid_t pid = StartShellInForeground();
  if (pid > 0) {
    bool ending = false;
    bool doorGone = false;
    int waited = 0;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      wire::Message m;
      while (!ending && reader.Next(m)) {
        if (m.type == wire::Type::kShellEnd || m.type == wire::Type::kBye) {
          // The call is over: the shell goes with it.
          kill(-pid, SIGHUP);
          kill(pid, SIGHUP);
          ending = true;
        }
      }
      if (ending && ++waited > 20) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
      }
      pollfd fds[2] = {{SignalFd(), POLLIN, 0}, {sock, POLLIN, 0}};
      poll(fds, ending || doorGone ? 1 : 2, ending ? 100 : -1);
      DrainSignalFd();
      if (ending || doorGone || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
      char bytes[4096];
      const ssize_t n = recv(sock, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n > 0) reader.Feed(std::string_view(bytes, static_cast<size_t>(n)));
      // A door that died leaves the sysop's shell to end as the sysop likes.
      if (n == 0) doorGone = true;
    }
    GiveTerminalTo(getpgrp());
  }
  Send(sock, wire::Type::kShellDone);
  terminal.Enter();
}

}  // namespace

int AttachConsole(const std::string& config) {
  const std::string absolute = AbsoluteConfigPath(config);
  const Found found = Connect(ConsoleSocketName(absolute));
  if (found.fd < 0) {
    std::fprintf(stderr, "No door is running for %s.\n", absolute.c_str());
    if (found.forbidden) {
      std::fprintf(stderr, "Only a door's own user and root may attach to its console.\n");
    }
    return 1;
  }
  const OwnedFd connection(found.fd);
  const int sock = connection.fd;
  if (found.owner != geteuid()) {
    std::fprintf(stderr, "Attaching to the door of user %s, process %d.\n",
                 Shown(UserName(found.owner)).c_str(), static_cast<int>(found.pid));
  }
  const char* tty = ttyname(0);
  Send(sock, wire::Type::kAttach, tty ? tty : "a terminal without a name");
  wire::Reader reader;
  wire::Message m;
  if (!Receive(sock, reader, m, kAnswerMs)) {
    std::fprintf(stderr, "The door for %s did not answer.\n", absolute.c_str());
    return 1;
  }
  if (m.type != wire::Type::kWelcome) {
    if (m.type == wire::Type::kBusy) {
      std::fprintf(stderr, "The console of this door is held by %s.\n", Shown(m.payload).c_str());
    } else {
      std::fprintf(stderr, "%s\n", Shown(m.payload).c_str());
    }
    return 1;
  }

  // A resize, an ending shell, SIGHUP and SIGTERM wake the wait as in the door.
  InstallSignalHandlers();
  if (SignalFd() < 0) return 1;

  Terminal terminal;
  terminal.Enter();
  ConsoleView view;
  view.SetSize(terminal.Size());
  Screen mirror;
  bool haveScreen = false;
  KeyDecoder decoder;
  std::string farewell;
  int status = 0;
  const auto draw = [&] {
    if (haveScreen) WriteAll(1, view.Draw(mirror));
  };
  bool running = true;
  bool shellAsked = false;
  const auto sendKeys = [&](const std::vector<PcKey>& keys) {
    if (keys.empty()) return;
    if (HasShellKey(keys)) shellAsked = true;
    Send(sock, wire::Type::kKeys, wire::EncodeKeys(keys));
  };
  // Every message already received, those that came with the welcome included.
  const auto handleMessages = [&] {
    bool changed = false;
    while (running && reader.Next(m)) {
      switch (m.type) {
        case wire::Type::kScreen:
          if (wire::WholeScreen(m.payload)) view.Invalidate();
          changed = wire::ApplyScreen(m.payload, mirror) || changed;
          haveScreen = true;
          break;
        case wire::Type::kShell:
          // A door asks for the shell only after the sysop's F5 here.
          if (!shellAsked) {
            Send(sock, wire::Type::kShellDone);
            break;
          }
          shellAsked = false;
          RunShell(sock, reader, terminal);
          view.SetSize(terminal.Size());
          changed = true;
          break;
        case wire::Type::kBye:
          farewell = Shown(m.payload);
          running = false;
          break;
        default: break;
      }
    }
    if (changed) draw();
  };
  handleMessages();
  while (running) {
    pollfd fds[3] = {{0, POLLIN, 0}, {sock, POLLIN, 0}, {SignalFd(), POLLIN, 0}};
    const int ready = poll(fds, 3, decoder.Pending() ? kEscapeWaitMs : -1);
    DrainSignalFd();
    if (HangupSignalled()) break;
    if (TakeResizeSignal()) {
      view.SetSize(terminal.Size());
      draw();
    }
    std::vector<PcKey> keys;
    if (ready == 0 && decoder.Pending()) decoder.Flush(keys);
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char bytes[256];
      const ssize_t n = read(0, bytes, sizeof bytes);
      if (n <= 0) {
        Send(sock, wire::Type::kDetach);
        break;
      }
      const ConsoleInput input =
          TakeConsoleBytes(std::string_view(bytes, static_cast<size_t>(n)), true, decoder, keys);
      if (input.redraw) {
        // At once from what came last, then again from the door's screen.
        view.Invalidate();
        draw();
        Send(sock, wire::Type::kRedraw);
      }
      if (input.detach) {
        sendKeys(keys);
        Send(sock, wire::Type::kDetach);
        farewell = "Detached from the door's console; the call goes on.";
        break;
      }
    }
    sendKeys(keys);
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[8192];
      const ssize_t n = recv(sock, bytes, sizeof bytes, 0);
      if (n <= 0 || !reader.Feed(std::string_view(bytes, static_cast<size_t>(n)))) {
        farewell = "The door went away.";
        status = 1;
        break;
      }
      handleMessages();
    }
  }
  terminal.Leave();
  if (!farewell.empty()) std::fprintf(stderr, "%s\n", farewell.c_str());
  return status;
}

int ListConsoles() {
  char cwd[PATH_MAX];
  const std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
  const uid_t me = geteuid();
  // Every door is asked at once: one in a pause answers a moment later,
  // and one that never answers holds the list up no longer than kListMs.
  struct Asked {
    int fd;
    uid_t owner;
    wire::Reader reader;
  };
  std::vector<Asked> asked;
  for (const SocketDir& dir : ConsoleSearchDirs()) {
    // Only root looks at other users' doors.
    if (dir.owner != me && me != 0) continue;
    if (FileStatusOf(dir.path, false).kind == FileKind::kMissing) continue;
    if (const std::string fault = DirFault(dir.path, dir.owner); !fault.empty()) {
      if (dir.owner == me) std::fprintf(stderr, "zelkvon: not trusted: %s\n", Shown(fault).c_str());
      continue;
    }
    DIR* d = opendir(dir.path.c_str());
    if (!d) continue;
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name.size() < 5 || name.substr(name.size() - 5) != ".sock") continue;
      const std::string path = dir.path + "/" + name;
      const int sock = ConnectTo(path, true);
      if (sock < 0) continue;  // stale (its door was killed) or swamped
      pid_t pid = 0;
      if (!Trusted(dir, path, sock, pid)) {
        close(sock);
        continue;
      }
      const std::string query = wire::Encode(wire::Type::kQuery);
      if (send(sock, query.data(), query.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(query.size())) {
        close(sock);
        continue;
      }
      asked.push_back({sock, dir.owner, {}});
    }
    closedir(d);
  }
  struct Door {
    wire::Info info;
    uid_t owner;
  };
  std::vector<Door> doors;
  const auto start = std::chrono::steady_clock::now();
  while (!asked.empty()) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (spent.count() >= kListMs) break;
    std::vector<pollfd> fds;
    fds.reserve(asked.size());
    for (const Asked& a : asked) fds.push_back({a.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), static_cast<int>(kListMs - spent.count())) <= 0) break;
    for (size_t i = 0; i < asked.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char bytes[4096];
      const ssize_t n = recv(asked[i].fd, bytes, sizeof bytes, MSG_DONTWAIT);
      wire::Message m;
      wire::Info info;
      bool done = n <= 0 || !asked[i].reader.Feed(std::string_view(bytes, static_cast<size_t>(n)));
      if (!done && asked[i].reader.Next(m)) {
        if (m.type == wire::Type::kInfo && wire::DecodeInfo(m.payload, info)) {
          doors.push_back({info, asked[i].owner});
        }
        done = true;
      }
      if (done) {
        close(asked[i].fd);
        asked[i].fd = -1;
      }
    }
    std::erase_if(asked, [](const Asked& a) { return a.fd < 0; });
  }
  for (const Asked& a : asked) close(a.fd);

  std::sort(doors.begin(), doors.end(),
            [](const Door& x, const Door& y) { return x.info.node < y.info.node; });
  int listed = 0;
  for (const Door& door : doors) {
    const wire::Info& info = door.info;
    const std::string configDir = info.config.substr(0, info.config.rfind('/'));
    if (info.directory != here && configDir != here) continue;
    // What a door says of itself is its own; whose door it is, is not.
    const std::string whose =
        door.owner == me ? "" : "  (door of user " + Shown(UserName(door.owner)) + ")";
    std::printf("Node %d  %s  %d minutes left  %s%s\n", info.node, Shown(info.caller).c_str(),
                info.timeLeft, Shown(info.config).c_str(), whose.c_str());
    ++listed;
  }
  if (listed == 0) {
    std::printf("No door is running in %s.\n", here.c_str());
    return 1;
  }
  return 0;
}
