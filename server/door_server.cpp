/*
 * Accepts RLogin and telnet connections, learns who is calling, and starts one door process per
 * call on a free node. A single poll loop in Server::Run drives it all: Accept makes a Pending,
 * Serve and Advance take it through its phases, and Start turns it into a Call that Reap clears
 * away when the process ends. Signals arrive through a descriptor in the same loop, so no handler
 * ever interrupts work on the shared tables. A finished Pending is marked by fd -1 and erased on
 * the next pass.
 */
#include "server/door_server.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/call_log.h"
#include "server/address.h"
#include "server/guest_prompt.h"
#include "server/node_claim.h"
#include "server/proxy_header.h"
#include "server/rlogin_handshake.h"
#include "server/settings.h"

namespace {

constexpr double kHandshakeSeconds = 10;
constexpr double kNameSeconds = 60;
constexpr double kStopSeconds = 10;
// Connections still in their handshake at once; past this a new one is
// told the nodes are busy, so a flood cannot take every descriptor.
constexpr size_t kMaxPending = 512;
// The most looked at in one go; a longer header is gathered in Pending::got over several polls.
constexpr size_t kPeekBytes = 1024;
constexpr const char* kDefaultSpeed = "38400";
constexpr const char* kBusy = "All nodes are busy";
constexpr const char* kRefused = "Access denied";

// Monotonic time, so setting the system clock neither expires nor prolongs a deadline.
double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

enum class Kind { kRlogin, kTelnet };
const char* KindName(Kind kind) { return kind == Kind::kRlogin ? "rlogin" : "telnet"; }

struct Listener {
  int fd = -1;
  Kind kind = Kind::kRlogin;
};

// A proxied connection starts at kProxy, then goes to kHandshake for RLogin or kName for telnet. A
// direct one starts at the second step.
enum class Phase { kProxy, kHandshake, kName };

// A connection that has no door yet. It owns fd until Close or Start closes it and sets it to -1.
// Once `counted` is set, `peer` must stay as it is, since Close finds the count to lower by that
// address.
struct Pending {
  int fd = -1;
  Kind kind = Kind::kRlogin;
  Endpoint peer;  // the client's, once a PROXY header has named it
  Phase phase = Phase::kHandshake;
  std::string got;  // this phase's bytes so far
  double deadline = 0;
  std::unique_ptr<GuestPrompt> prompt;
  bool counted = false;   // in perAddress_ yet
  bool viaProxy = false;  // came through a balancer
};

// A running door, keyed by its pid. `address` is the text used as key in perAddress_, so that Reap
// can lower the same count.
struct Call {
  NodeClaim claim;
  std::string address;
  std::string board;
  std::string caller;
  double started = 0;
};

class Server {
 public:
  explicit Server(ServerSettings settings) : s_(std::move(settings)) {}
  int Run(const std::string& settingsPath);

 private:
  void Log(const std::string& text);
  bool Listen(const Endpoint& where, Kind kind);
  bool DropPrivileges();
  void Accept(const Listener& listener);
  void Serve(Pending& p);
  void Advance(Pending& p);
  void Close(Pending& p, const std::string& say, const std::string& log);
  bool AddressFull(const Pending& p) const;
  void Start(Pending& p, const std::string& board, const std::string& caller,
             const std::string& speed, int minutes);
  void Reap();
  void Reread();
  void Stop();
  size_t Free() const;

  ServerSettings s_;
  std::string settingsPath_;
  std::vector<Listener> listeners_;
  std::vector<std::unique_ptr<Pending>> pending_;
  std::map<pid_t, Call> calls_;
  // Nodes held by this server's own doors; a node taken by another process shows up only when
  // ClaimNode is tried.
  std::set<int> ownNodes_;
  // Pending and running calls for each client address; an entry is erased when its count reaches
  // 0.
  std::map<std::string, int> perAddress_;
  sigset_t oldMask_{};
  int signalFd_ = -1;
  bool stopping_ = false;
  double stopDeadline_ = 0;
  bool killed_ = false;
};

// The text can hold names sent by callers, so it goes through PrintableLine before it reaches
// either output. A call log that cannot be written is reported on stderr and the server carries
// on.
void Server::Log(const std::string& text) {
  const std::string line = PrintableLine(text);
  std::fprintf(stderr, "zelkvon: %s\n", line.c_str());
  if (const int err = AppendCallLog(s_.door, line, time(nullptr)); err != 0) {
    std::fprintf(stderr, "zelkvon: cannot write the call log in %s: %s\n", s_.door.c_str(),
                 std::strerror(err));
  }
}

bool Server::Listen(const Endpoint& where, Kind kind) {
  sockaddr_storage address{};
  const socklen_t size = ToSockaddr(where, address);
  const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    std::fprintf(stderr, "zelkvon: cannot listen for %s on %s: %s\n", KindName(kind),
                 EndpointText(where).c_str(), std::strerror(errno));
    if (fd >= 0) close(fd);
    return false;
  }
  // Asks for the bound address, because with port 0 in the settings only the kernel knows which
  // port it chose.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  Endpoint actual = where;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    FromSockaddr(reinterpret_cast<sockaddr*>(&bound), length, actual);
  }
  listeners_.push_back({fd, kind});
  std::fprintf(stderr, "zelkvon: listening for %s on %s\n", KindName(kind),
               EndpointText(actual).c_str());
  return true;
}

// Does nothing unless started as root with a user set. The groups must change first, since setuid
// gives up the right to change them. The last test tries to become root again and treats success
// as a failure.
bool Server::DropPrivileges() {
  if (getuid() != 0 || s_.user.empty()) return true;
  const passwd* account = getpwnam(s_.user.c_str());
  if (!account) {
    std::fprintf(stderr, "zelkvon: %s: user: no account %s\n", s_.path.c_str(), s_.user.c_str());
    return false;
  }
  // Copied out, because getpwnam's result lies in storage that later account lookups may
  // overwrite.
  const uid_t uid = account->pw_uid;
  const gid_t gid = account->pw_gid;
  if (initgroups(s_.user.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0 ||
      (uid != 0 && setuid(0) == 0)) {
    std::fprintf(stderr, "zelkvon: cannot become %s: %s\n", s_.user.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// With nodes 1 to 4 and two doors running, this gives 2. The comparison keeps the unsigned
// subtraction from wrapping.
size_t Server::Free() const {
  const size_t all = static_cast<size_t>(s_.lastNode - s_.firstNode + 1);
  return all > ownNodes_.size() ? all - ownNodes_.size() : 0;
}

// The connection must be counted already, hence `>`: with a limit of 2, the third call raises the
// count to 3 and is turned away.
bool Server::AddressFull(const Pending& p) const {
  const auto it = perAddress_.find(AddressText(p.peer.address));
  return it != perAddress_.end() && it->second > s_.perAddress;
}

// Ends a connection that gets no door: `say` goes to the client, `log` to the logs, and an empty
// string skips either. An RLogin client takes a leading byte 1 as the start of an error message,
// so the text is prefixed with it. The Pending itself stays in pending_ for Run to erase.
void Server::Close(Pending& p, const std::string& say, const std::string& log) {
  if (!say.empty()) {
    // Best effort: a client that reads nothing loses the message, not the server.
    const std::string text = p.kind == Kind::kRlogin && p.phase != Phase::kName
                                 ? std::string("\1") + say + "\r\n"
                                 : say + "\r\n";
    [[maybe_unused]] const ssize_t n =
        send(p.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  if (!log.empty()) Log(log);
  close(p.fd);
  p.fd = -1;
  if (p.counted) {
    const std::string address = AddressText(p.peer.address);
    if (--perAddress_[address] <= 0) perAddress_.erase(address);
    p.counted = false;
  }
}

// Takes every waiting connection, until accept4 has no more to give.
void Server::Accept(const Listener& listener) {
  for (;;) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd = accept4(listener.fd, reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: all taken; EMFILE and the like: the next poll tries again
    }
    auto p = std::make_unique<Pending>();
    p->fd = fd;
    p->kind = listener.kind;
    FromSockaddr(reinterpret_cast<sockaddr*>(&address), length, p->peer);
    p->deadline = Now() + kHandshakeSeconds;
    // At this point the peer is whoever connected, so this asks whether it is a balancer. If so,
    // counting waits for the PROXY header; otherwise all its clients would share one address's
    // limit.
    const bool proxied = Admits(s_.proxyFrom, p->peer.address);
    p->phase = proxied ? Phase::kProxy : Phase::kHandshake;
    p->viaProxy = proxied;
    const std::string from = AddressText(p->peer.address) + " " + KindName(p->kind);
    // Nothing is counted yet, so Close leaves perAddress_ alone.
    if (pending_.size() >= kMaxPending || Free() == 0) {
      Close(*p, kBusy, "busy " + from + ": no node free");
      continue;
    }
    if (!proxied) {
      ++perAddress_[AddressText(p->peer.address)];
      p->counted = true;
      if (AddressFull(*p)) {
        Close(*p, kBusy,
              "busy " + from + ": " + std::to_string(s_.perAddress) +
                  " calls from this address already");
        continue;
      }
      if (p->kind == Kind::kTelnet) {
        p->phase = Phase::kName;
        p->prompt = std::make_unique<GuestPrompt>();
        p->deadline = Now() + kNameSeconds;
        const std::string hello = p->prompt->Start();
        [[maybe_unused]] const ssize_t n =
            send(fd, hello.data(), hello.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }
    pending_.push_back(std::move(p));
  }
}

// Takes only the bytes that belong to the header being read, so whatever
// the client sends after it is left on the socket for the door.
void Server::Advance(Pending& p) {
  char buffer[kPeekBytes];
  const ssize_t n = recv(p.fd, buffer, sizeof buffer, MSG_PEEK);
  const std::string from = AddressText(p.peer.address) + " " + KindName(p.kind);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    // A balancer's health check connects (and may send a header) and goes
    // without a word: no line for it.
    const bool check = p.viaProxy && p.got.empty() && p.phase != Phase::kName;
    Close(p, "", check ? "" : "drop " + from + ": closed before the call began");
    return;
  }
  // Only EAGAIN or EINTR is left here: nothing to read yet, so the next poll decides.
  if (n < 0) return;
  const std::string seen = p.got + std::string(buffer, static_cast<size_t>(n));
  size_t used = 0;
  HandshakeState state;
  ProxyHeader header;
  RloginHandshake handshake;
  if (p.phase == Phase::kProxy) {
    state = ParseProxyHeader(seen, header, used);
  } else {
    state = ParseRloginHandshake(seen, handshake, used);
  }
  // A bad PROXY header gets no message, as the other end is a balancer and not a caller.
  if (state == HandshakeState::kBad) {
    Close(p, p.phase == Phase::kProxy ? "" : kRefused,
          "refuse " + from + ": " +
              (p.phase == Phase::kProxy ? "no PROXY protocol header from a proxy_from address"
                                        : "not an RLogin handshake"));
    return;
  }
  // `used` counts from the start of `seen`, but the bytes in `got` have already left the socket.
  // With 5 bytes kept and a header of 12, 7 more are taken. An unfinished header takes all n, or
  // poll would report the same bytes again at once.
  const size_t take = state == HandshakeState::kMore ? static_cast<size_t>(n) : used - p.got.size();
  [[maybe_unused]] const ssize_t taken = recv(p.fd, buffer, take, 0);
  if (state == HandshakeState::kMore) {
    p.got = seen;
    return;
  }
  p.got.clear();
  if (p.phase == Phase::kProxy) {
    // A local header is the balancer's own connection, which keeps its address. The peer has to be
    // settled before the count below.
    if (!header.local) p.peer = header.source;
    const std::string real = AddressText(p.peer.address) + " " + KindName(p.kind);
    ++perAddress_[AddressText(p.peer.address)];
    p.counted = true;
    if (AddressFull(p)) {
      Close(p, kBusy,
            "busy " + real + ": " + std::to_string(s_.perAddress) +
                " calls from this address already");
      return;
    }
    if (p.kind == Kind::kTelnet) {
      p.phase = Phase::kName;
      p.prompt = std::make_unique<GuestPrompt>();
      p.deadline = Now() + kNameSeconds;
      const std::string hello = p.prompt->Start();
      [[maybe_unused]] const ssize_t m =
          send(p.fd, hello.data(), hello.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } else {
      // The deadline is not renewed, so the PROXY header and the RLogin handshake share the same
      // 10 seconds.
      p.phase = Phase::kHandshake;
    }
    return;
  }
  // The RLogin handshake is whole: which board, and may it call from here?
  const Board* board = nullptr;
  for (const Board& candidate : s_.boards) {
    const std::string& field =
        candidate.field == SecretField::kClientUser ? handshake.clientUser : handshake.serverUser;
    // Every board is compared, and every byte of each, whatever matches.
    unsigned char differ = field.size() != candidate.secret.size();
    // Runs over the secret's length, taking a shorter field as zeros past its end; the length test
    // has already set `differ` in that case.
    for (size_t i = 0; i < candidate.secret.size(); ++i) {
      differ |= static_cast<unsigned char>(candidate.secret[i] ^ (i < field.size() ? field[i] : 0));
    }
    // The first matching board in the settings' order wins, though the loop runs on.
    if (!differ && !board) board = &candidate;
  }
  if (!board) {
    Close(p, kRefused, "refuse " + from + ": no board has that secret");
    return;
  }
  if (!Admits(board->from, p.peer.address)) {
    Close(p, kRefused,
          "refuse " + from + " board " + board->tag + ": not an address it calls from");
    return;
  }
  // The secret fills one of the two user fields, so the caller's name is in the other.
  const std::string& name =
      board->field == SecretField::kClientUser ? handshake.serverUser : handshake.clientUser;
  const std::string caller = CallerName(name, board->tag);
  // A result just one character longer than the tag is taken as having no name: 4 characters for a
  // tag of 3.
  if (caller.size() == board->tag.size() + 1) {
    Close(p, kRefused, "refuse " + from + " board " + board->tag + ": no caller's name");
    return;
  }
  std::string speed = handshake.speed;
  // Anything but one to nine digits falls back to the default, so the door's files never get free
  // text from the client as a speed.
  if (speed.empty() || speed.size() > 9 ||
      speed.find_first_not_of("0123456789") != std::string::npos) {
    speed = kDefaultSpeed;
  }
  Start(p, board->tag, caller, speed, board->minutes);
}

void Server::Serve(Pending& p) {
  // Bytes left after a header are there at the next poll.
  if (p.phase != Phase::kName) {
    Advance(p);
    return;
  }
  char buffer[kPeekBytes];
  const ssize_t n = recv(p.fd, buffer, sizeof buffer, 0);
  const std::string from = AddressText(p.peer.address) + " telnet";
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    Close(p, "", "drop " + from + ": closed before the call began");
    return;
  }
  if (n < 0) return;
  std::string reply;
  const GuestPrompt::Result result =
      p.prompt->Feed(std::string_view(buffer, static_cast<size_t>(n)), reply);
  if (!reply.empty()) {
    [[maybe_unused]] const ssize_t m =
        send(p.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  if (result == GuestPrompt::Result::kGiveUp) {
    Close(p, "", "refuse " + from + ": no name in " + std::to_string(kGuestTries) + " tries");
  } else if (result == GuestPrompt::Result::kName) {
    Start(p, s_.tag, CallerName(p.prompt->Name(), s_.tag), kDefaultSpeed, s_.minutes);
  }
}

// Claims a node, writes its files and starts the door, in that order. Each failure after the claim
// must release the node, and each failure closes the connection. On success the address count
// passes from the Pending to the Call.
void Server::Start(Pending& p, const std::string& board, const std::string& caller,
                   const std::string& speed, int minutes) {
  const std::string from = AddressText(p.peer.address) + " " + KindName(p.kind);
  NodeClaim claim;
  std::string problem;
  for (int node = s_.firstNode; node <= s_.lastNode && claim.lockFd < 0; ++node) {
    if (ownNodes_.count(node)) continue;
    // False with no problem text means the node is taken, and the next one is tried. A problem
    // text ends the search, and the call fails.
    if (!ClaimNode(s_.door, node, claim, problem) && !problem.empty()) {
      Close(p, kBusy, "fail " + from + ": " + problem);
      return;
    }
  }
  if (claim.lockFd < 0) {
    Close(p, kBusy, "busy " + from + " board " + board + " caller " + caller + ": no node free");
    return;
  }
  // The socket is passed as a plain number. It holds good in the door because fork copies the
  // descriptors and the child lets this one survive execve.
  CallFiles files{caller, board, speed, p.fd, minutes};
  const std::string config = WriteNodeFiles(claim, files, problem);
  if (config.empty()) {
    ReleaseNode(claim);
    Close(p, kBusy, "fail " + from + ": " + problem);
    return;
  }
  // RLogin's answer: the call is taken, and nothing more of the handshake follows.
  if (p.kind == Kind::kRlogin) {
    // One byte is sent: the empty string's terminating zero, which is how RLogin says yes.
    [[maybe_unused]] const ssize_t n = send(p.fd, "", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The blocked mask and an ignored SIGPIPE would both outlive execve. Without this the door
    // would never be woken by the SIGTERM that Stop sends.
    sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // In a session of its own the door gets no Ctrl-C typed at the server's terminal; Stop signals
    // each door itself.
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
    }
    // Clears close-on-exec on just these two, the caller's socket and the node's lock; the
    // server's other sockets close at execve.
    fcntl(p.fd, F_SETFD, 0);
    fcntl(claim.lockFd, F_SETFD, 0);
    if (chdir(s_.door.c_str()) != 0) _exit(127);
    std::vector<std::string> env;
    // The server's own line settings are dropped so they cannot name a line for the door. For
    // RLogin, ZELKVON_TELNET=0 is then added, which keeps StartLine from starting telnet on the
    // socket.
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("ZELKVON_TELNET=", 0) == 0 || entry.rfind("ZELKVON_COM", 0) == 0) continue;
      env.push_back(entry);
    }
    if (p.kind == Kind::kRlogin) env.push_back("ZELKVON_TELNET=0");
    // Holds pointers into the strings of `env`, which must not change from here on.
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = "zelkvon";
    std::string configArg = config;
    char* argv[] = {program.data(), configArg.data(), nullptr};
    // Runs this same program again, with the node's config as its argument; the link works
    // whatever the current directory is. If it fails, _exit leaves without flushing the stdio
    // buffers copied from the server, and Reap logs status 127.
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  if (pid < 0) {
    problem = std::strerror(errno);
    ReleaseNode(claim);
    Close(p, kBusy, "fail " + from + ": cannot start a door: " + problem);
    return;
  }
  // A door that has already ended is still found later, since Reap runs only from the main loop,
  // after calls_ has its entry.
  ownNodes_.insert(claim.node);
  Call call{claim, AddressText(p.peer.address), board, caller, Now()};
  Log("accept " + from + " board " + board + " caller " + caller + " node " +
      std::to_string(claim.node) + " pid " + std::to_string(pid));
  // The door holds the socket now; the address still counts while it plays.
  close(p.fd);
  p.fd = -1;
  // Cleared without lowering perAddress_: the Call carries the count now, and Reap gives it back.
  p.counted = false;
  calls_.emplace(pid, std::move(call));
}

// Collects every finished door in one go, because several SIGCHLD signals can merge into one. Zero
// or less from waitpid means that none is left to collect.
void Server::Reap() {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return;
    const auto it = calls_.find(pid);
    if (it == calls_.end()) continue;
    Call& call = it->second;
    std::string how;
    if (WIFEXITED(status)) {
      how = WEXITSTATUS(status) == 0 ? "ended"
                                     : "ended with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      how = "crashed: signal " + std::to_string(WTERMSIG(status));
    }
    const long seconds = static_cast<long>(Now() - call.started);
    Log("end " + call.address + " board " + call.board + " caller " + call.caller + " node " +
        std::to_string(call.claim.node) + ": " + how + " after " + std::to_string(seconds) + " s");
    ownNodes_.erase(call.claim.node);
    ReleaseNode(call.claim);
    if (--perAddress_[call.address] <= 0) perAddress_.erase(call.address);
    // Has to come last, as `call` refers into this entry.
    calls_.erase(it);
  }
}

// Only the boards change while the server runs; listeners, nodes and limits stay as read at the
// start. The file is read into a separate value, so one with errors leaves the present boards in
// force. Running calls keep their own copy of the board's tag.
void Server::Reread() {
  ServerSettings fresh;
  std::vector<std::string> problems;
  if (!ReadServerSettings(settingsPath_, fresh, problems)) {
    for (const std::string& problem : problems) Log("reread: " + problem);
    Log("reread: the boards stay as they were");
    return;
  }
  s_.boards = fresh.boards;
  Log("reread: " + std::to_string(s_.boards.size()) + " boards");
}

// Stops taking calls, closes the pending ones without a word and asks every door to end. Run then
// goes on until calls_ is empty, and kills what is left after kStopSeconds.
void Server::Stop() {
  stopping_ = true;
  stopDeadline_ = Now() + kStopSeconds;
  for (Listener& listener : listeners_) close(listener.fd);
  listeners_.clear();
  for (auto& p : pending_) {
    if (p->fd >= 0) Close(*p, "", "");
  }
  pending_.clear();
  Log("stop: ending " + std::to_string(calls_.size()) + " calls");
  for (const auto& [pid, call] : calls_) kill(pid, SIGTERM);
}

int Server::Run(const std::string& settingsPath) {
  settingsPath_ = settingsPath;
  // A descriptor 0 to 2 that is closed would be taken by a socket, and a
  // door would find its caller where its standard input should be.
  for (int fd = 0; fd <= 2; ++fd) {
    // open returns the lowest free number, which is `fd` itself, as those below it are already
    // open.
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
  }
  rlimit files{};
  // Each pending connection and each running call's node lock takes a descriptor, so the soft
  // limit is raised to the hard one.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&mask, sig);
  // The signals must be blocked for signalfd to receive them, or their default action would still
  // apply. The old mask is kept for the doors.
  sigprocmask(SIG_BLOCK, &mask, &oldMask_);
  signalFd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);

  // Ports below 1024 usually need root, so both listeners are opened before the privileges go. The
  // call log is first written after that, as the doors' user.
  if (s_.rlogin && !Listen(*s_.rlogin, Kind::kRlogin)) return 1;
  if (s_.telnet && !Listen(*s_.telnet, Kind::kTelnet)) return 1;
  if (!DropPrivileges()) return 2;
  // Checked as the user the doors run as: every call makes its node's files there.
  if (access(s_.door.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "zelkvon: %s: door: %s: %s\n", s_.path.c_str(), s_.door.c_str(),
                 std::strerror(errno));
    return 2;
  }
  Log("start: nodes " + std::to_string(s_.firstNode) + "-" + std::to_string(s_.lastNode) + ", " +
      std::to_string(s_.boards.size()) + " boards, door directory " + s_.door);

  std::vector<pollfd> fds;
  while (!stopping_ || !calls_.empty()) {
    const double now = Now();
    // `killed_` makes this happen once; after that the loop only waits for the last doors to be
    // reaped.
    if (stopping_ && !killed_ && now >= stopDeadline_) {
      for (const auto& [pid, call] : calls_) kill(pid, SIGKILL);
      killed_ = true;
    }
    // The moment poll must wake by: the nearest deadline, or an hour from now when there is none.
    double next = stopping_ && !killed_ ? stopDeadline_ : now + 3600;
    for (auto& p : pending_) {
      if (p->fd >= 0 && p->deadline <= now) {
        Close(*p, "",
              "drop " + AddressText(p->peer.address) + " " + KindName(p->kind) + ": " +
                  (p->phase == Phase::kName ? "no name in 60 s" : "handshake not done in 10 s"));
      }
      if (p->fd >= 0 && p->deadline < next) next = p->deadline;
    }
    // Done before the poll list is built, so that pending_ and the list have the same order and
    // length.
    std::erase_if(pending_, [](const auto& p) { return p->fd < 0; });

    fds.clear();
    fds.push_back({signalFd_, POLLIN, 0});
    for (const Listener& listener : listeners_) fds.push_back({listener.fd, POLLIN, 0});
    for (const auto& p : pending_) fds.push_back({p->fd, POLLIN, 0});
    const double wait = next - now;
    // Rounded up, since 0.4 ms cut to 0 would make poll return before the deadline and the loop
    // spin.
    const int timeout = wait <= 0 ? 0 : static_cast<int>(wait * 1000) + 1;
    if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;

    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGCHLD) Reap();
        if (info.ssi_signo == SIGHUP && !stopping_) Reread();
        if ((info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) && !stopping_) Stop();
      }
      Reap();
    }
    // Stop has emptied listeners_ and pending_, so the results in `fds` no longer match them.
    if (stopping_) continue;
    const size_t listenerCount = listeners_.size();
    // Taken before Accept appends to pending_; the new entries have no place in `fds` until the
    // next pass.
    const size_t pendingCount = pending_.size();
    for (size_t i = 0; i < pendingCount; ++i) {
      // Any event counts, not just POLLIN: on an error or hang-up, recv reports it and the
      // connection is closed.
      if (fds[1 + listenerCount + i].revents && pending_[i]->fd >= 0) Serve(*pending_[i]);
    }
    for (size_t i = 0; i < listenerCount; ++i) {
      if (fds[1 + i].revents & POLLIN) Accept(listeners_[i]);
    }
  }
  Log("stop: done");
  return 0;
}

}  // namespace

// Reads the settings and runs the server until it stops. Settings with problems end it with 2
// before any socket is opened; the path is passed on for SIGHUP to read again.
int RunServer(const std::string& settingsPath) {
  ServerSettings settings;
  std::vector<std::string> problems;
  if (!ReadServerSettings(settingsPath, settings, problems)) {
    for (const std::string& problem : problems)
      std::fprintf(stderr, "zelkvon: %s\n", PrintableLine(problem).c_str());
    return 2;
  }
  Server server(std::move(settings));
  return server.Run(settingsPath);
}
