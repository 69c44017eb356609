/*
 * Collects datagrams from a Unix socket as log messages, while Wrap gives the command words that
 * run a program with that socket at its /dev/log. The object must exist before the wrapped program
 * starts, since the constructor makes the directory and socket the script relies on. Only WaitFor
 * reads; until it is called, datagrams wait in the socket and are not in Messages or All.
 */
#include "tests/support/syslog_catcher.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/pty_door.h"

namespace {

// Builds the namespace's /dev in $1 from the real one's devices, with $2 as
// its log, mounts it over /dev, then runs the rest of the command line.
const char* const kScript = R"(set -e
dev=$1 log=$2
shift 2
mkdir -p "$dev"
mount -t tmpfs -o mode=755 zelkvon-test-dev "$dev"
for name in null zero full random urandom tty ptmx; do
  touch "$dev/$name"
  mount --bind "/dev/$name" "$dev/$name"
done
mkdir "$dev/pts" "$dev/shm"
mount --rbind /dev/pts "$dev/pts"
ln -s /proc/self/fd "$dev/fd"
ln -s /proc/self/fd/0 "$dev/stdin"
ln -s /proc/self/fd/1 "$dev/stdout"
ln -s /proc/self/fd/2 "$dev/stderr"
ln -s "$log" "$dev/log"
mount --rbind "$dev" /dev
exec "$@"
)";

}  // namespace

SyslogCatcher::SyslogCatcher(const std::string& dir) : dir_(dir), socket_(dir + "/syslog.socket") {
  mkdir(dir.c_str(), 0755);
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its closing NUL must both fit, so a length equal to the array's size is already
  // too long for the copy below.
  if (socket_.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, socket_.c_str());
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("no syslog socket at " + socket_);
  }
  // Sending to a Unix socket takes write permission, which a program running as another user needs
  // too.
  chmod(socket_.c_str(), 0666);
}

SyslogCatcher::~SyslogCatcher() {
  if (fd_ >= 0) close(fd_);
  // Closing a bound Unix socket leaves its name on disk.
  unlink(socket_.c_str());
}

std::vector<std::string> SyslogCatcher::Wrap() const {
  std::vector<std::string> words = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
  // Without root, a user namespace of its own lets it mount.
  if (geteuid() != 0) words.insert(words.begin() + 1, "--map-root-user");
  // The word "sh" becomes the script's $0, the /dev directory $1 and the socket $2; the caller's
  // command follows and is what the script runs after its shift.
  words.insert(words.end(), {"/bin/sh", "-c", kScript, "sh", dir_ + "/dev", socket_});
  return words;
}

bool SyslogCatcher::WaitFor(const std::string& text, double seconds) {
  const auto found = [&] {
    // Messages kept from earlier calls are searched too, so a text that has already arrived is
    // found.
    for (const std::string& message : messages_) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  };
  return PumpUntil(found, seconds, [&](double left) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000)) != 1) return;
    char buffer[8192];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // One recv takes one datagram, so each entry is one message, cut at 8192 bytes.
    if (n > 0) messages_.emplace_back(buffer, static_cast<size_t>(n));
  });
}

std::string SyslogCatcher::All() const {
  std::string all;
  for (const std::string& message : messages_) all += message + "\n";
  return all;
}
