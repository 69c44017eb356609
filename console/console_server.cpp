#include "console/console_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "console/console_socket.h"
#include "platform/files.h"

namespace {

// Connections that have not said what they want yet; more are not kept.
// Every listing asks every door at once, so a burst of them is ordinary.
constexpr size_t kMaxPending = 64;
// How long the door's farewell may wait for a slow console at exit.
constexpr int kFarewellMs = 500;

bool Allowed(uid_t peer, uid_t owner) { return peer == owner || peer == 0; }

// What the attaching side says about its terminal, made fit to show.
std::string Printable(const std::string& text) {
  std::string out;
  for (const char ch : text.substr(0, 64)) {
    out.push_back(ch >= 0x20 && ch < 0x7F ? ch : '?');
  }
  return out;
}

void SendNow(int fd, const std::string& bytes) {
  [[maybe_unused]] const ssize_t n =
      send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

ConsoleServer::ConsoleServer(std::vector<std::string> directories, uid_t owner)
    : directories_(std::move(directories)), owner_(owner) {}

ConsoleServer::~ConsoleServer() { Withdraw("The door has ended."); }

bool ConsoleServer::Publish(const std::string& config) {
  if (listenFd_ >= 0) return false;
  refusal_.clear();
  const std::string absolute = AbsoluteConfigPath(config);
  for (const std::string& directory : directories_) {
    if (const std::string fault = PrepareSocketDir(directory); !fault.empty()) {
      refusal_ = fault;
      continue;
    }
    path_ = directory + "/" + ConsoleSocketName(absolute);
    listenFd_ = ListenAt(path_);
    struct stat st {};
    if (listenFd_ < 0 || stat(path_.c_str(), &st) != 0) {
      const int saved = errno;
      if (listenFd_ >= 0) close(listenFd_);
      listenFd_ = -1;
      refusal_ = saved == EADDRINUSE ? "a door for " + absolute + " already listens at " + path_
                                     : path_ + ": " + std::strerror(saved);
      path_.clear();
      // Another door on this node is alive: publishing elsewhere would hide it.
      return false;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    info_.directory = WorkingDirectory();
    info_.config = absolute;
    return true;
  }
  return false;
}

void ConsoleServer::Withdraw(const std::string& farewell) {
  if (Attached()) {
    outbox_ += wire::Encode(wire::Type::kBye, farewell);
    // A few moments for a slow console to take the last screen and the
    // farewell; a stalled one does not hold the door.
    for (int waited = 0; !outbox_.empty() && Attached() && waited < kFarewellMs; waited += 50) {
      Flush();
      if (outbox_.empty()) break;
      pollfd p{attached_.fd, POLLOUT, 0};
      poll(&p, 1, 50);
    }
    DropAttached();
  }
  for (Connection& c : pending_) Drop(c);
  pending_.clear();
  if (listenFd_ >= 0) {
    close(listenFd_);
    listenFd_ = -1;
    // Only our own socket: a later door on this node may have replaced it.
    struct stat st {};
    if (stat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
      unlink(path_.c_str());
  }
}

void ConsoleServer::SetInfo(int node, const std::string& caller, int timeLeft) {
  info_.node = node;
  info_.caller = caller;
  info_.timeLeft = timeLeft;
}

void ConsoleServer::AddPollFds(std::vector<pollfd>& fds) const {
  if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
  for (const Connection& c : pending_) fds.push_back({c.fd, POLLIN, 0});
  if (Attached()) {
    fds.push_back({attached_.fd, static_cast<short>(POLLIN | (outbox_.empty() ? 0 : POLLOUT)), 0});
  }
}

void ConsoleServer::NoteReady(const std::vector<pollfd>& fds) {
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    if (p.fd == listenFd_ || p.fd == attached_.fd) due_ = true;
    for (const Connection& c : pending_) {
      if (p.fd == c.fd) due_ = true;
    }
  }
}

void ConsoleServer::ServiceIfDue(std::vector<PcKey>& keys) {
  if (!due_) return;
  due_ = false;
  Service(keys);
}

void ConsoleServer::Service(std::vector<PcKey>& keys) {
  if (listenFd_ < 0 && !Attached()) return;
  // The attached console first: a detach that came before a new attach
  // leaves the console free for it.
  ServeAttached(keys);
  Accept();
  for (Connection& c : pending_) ServePending(c);
  std::erase_if(pending_, [](const Connection& c) { return c.fd < 0; });
  Flush();
}

void ConsoleServer::Accept() {
  if (listenFd_ < 0) return;
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Connection c;
    c.fd = fd;
    if (!PeerCredentials(fd, c.uid, c.pid) || !Allowed(c.uid, owner_)) {
      // Refused without a word in the door's log.
      Answer(c, wire::Type::kRefused,
             "Only " + UserName(owner_) + " and root may attach to this door's console.");
      continue;
    }
    // Served at once: a listing's query is there with the connection, and
    // one answered now never takes a place from another.
    ServePending(c);
    if (c.fd < 0) continue;
    if (pending_.size() >= kMaxPending) {
      Drop(pending_.front());
      pending_.pop_front();
    }
    pending_.push_back(std::move(c));
  }
}

void ConsoleServer::ServePending(Connection& c) {
  const bool open = Receive(c);
  wire::Message m;
  while (c.fd >= 0 && c.reader.Next(m)) {
    if (m.type == wire::Type::kQuery) {
      Answer(c, wire::Type::kInfo, wire::EncodeInfo(info_));
    } else if (m.type != wire::Type::kAttach) {
      Drop(c);
    } else if (Attached() || !holder_.empty()) {
      Answer(c, wire::Type::kBusy, Attached() ? attachedHolder_ : holder_);
    } else {
      attachedHolder_ =
          UserName(c.uid) + " (process " + std::to_string(c.pid) + ") on " + Printable(m.payload);
      attached_ = std::exchange(c, Connection{});
      outbox_ = wire::Encode(wire::Type::kWelcome);
      shownValid_ = false;
      shell_ = false;
      return;
    }
  }
  if (!open) Drop(c);
}

void ConsoleServer::ServeAttached(std::vector<PcKey>& keys) {
  if (!Attached()) return;
  const bool open = Receive(attached_);
  wire::Message m;
  while (Attached() && attached_.reader.Next(m)) {
    switch (m.type) {
      case wire::Type::kKeys: wire::DecodeKeys(m.payload, keys); break;
      case wire::Type::kDetach: DropAttached(); break;
      case wire::Type::kShellDone: shell_ = false; break;
      case wire::Type::kRedraw: Redraw(); break;
      default: break;
    }
  }
  // A console that went away leaves the door as a vanished terminal does.
  if (!open) DropAttached();
}

bool ConsoleServer::Receive(Connection& c) {
  if (c.fd < 0) return false;
  for (int reads = 0; reads < 16; ++reads) {
    char bytes[4096];
    const ssize_t n = recv(c.fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) return false;
    if (!c.reader.Feed(std::string_view(bytes, static_cast<size_t>(n)))) return false;
  }
  return true;
}

void ConsoleServer::Answer(Connection& c, wire::Type type, const std::string& payload) {
  SendNow(c.fd, wire::Encode(type, payload));
  close(c.fd);
  c.fd = -1;
}

void ConsoleServer::Drop(Connection& c) {
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
}

void ConsoleServer::DropAttached() {
  if (Attached()) lost_ = true;
  Drop(attached_);
  attached_ = Connection{};
  attachedHolder_.clear();
  outbox_.clear();
  mirror_.reset();
  haveLatest_ = false;
  shownValid_ = false;
  shell_ = false;
}

void ConsoleServer::Refresh(const Screen& screen) {
  // Nobody to show it to: nothing to keep either.
  if (!Attached()) return;
  if (!mirror_) mirror_ = std::make_unique<Mirror>();
  // A version already taken is the same picture: only the sending goes on.
  if (!haveLatest_ || mirror_->latest.Version() != screen.Version()) mirror_->latest = screen;
  haveLatest_ = true;
  Flush();
}

void ConsoleServer::Flush() {
  for (int round = 0; round < 2 && Attached(); ++round) {
    while (!outbox_.empty()) {
      const ssize_t n =
          send(attached_.fd, outbox_.data(), outbox_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // the rest when it reads
      if (n <= 0) {
        DropAttached();
        return;
      }
      outbox_.erase(0, static_cast<size_t>(n));
    }
    // One screen message at a time: a slow console gets the newest screen
    // when it has taken the last one, never a queue of old ones.
    if (shell_ || !haveLatest_ || !mirror_) return;
    const Screen& latest = mirror_->latest;
    Screen& shown = mirror_->shown;
    // One version is one picture; a new version may still show the same.
    const bool same =
        shownValid_ &&
        (shown.Version() == latest.Version() ||
         (shown == latest && shown.Row() == latest.Row() && shown.Col() == latest.Col() &&
          shown.CursorVisible() == latest.CursorVisible() && bellsShown_ == latest.Bells()));
    if (same) return;
    outbox_ = wire::Encode(
        wire::Type::kScreen,
        wire::EncodeScreen(shownValid_ ? &shown : nullptr, latest, latest.Bells() - bellsShown_));
    shown = latest;
    shownValid_ = true;
    bellsShown_ = latest.Bells();
  }
}

bool ConsoleServer::StartShell() {
  if (!Attached()) return false;
  outbox_ += wire::Encode(wire::Type::kShell);
  shell_ = true;
  Flush();
  return Attached();
}

void ConsoleServer::EndShell() {
  if (Attached() && shell_) {
    outbox_ += wire::Encode(wire::Type::kShellEnd);
    Flush();
  }
  shell_ = false;
}
