#include "platform/call_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "platform/safe_file.h"

namespace {

constexpr mode_t kLogMode = 0640;

// O_EXCL makes the first open fail with -EEXIST when the log is already there, so an existing log
// keeps its mode. A failure comes back as a negative errno value.
int OpenLog(const std::string& path) {
  // Made here: the mode the log promises, whatever the umask says.
  int fd = OpenRegularFile(path, O_WRONLY | O_APPEND | O_EXCL, true, false, kLogMode);
  if (fd >= 0) {
    fchmod(fd, kLogMode);
  } else if (fd == -EEXIST) {
    fd = OpenRegularFile(path, O_WRONLY | O_APPEND, false, false);
  }
  return fd;
}

void SendToSyslog(const std::string& text, const char* socketPath) {
  struct stat st {};
  if (!socketPath || stat(socketPath, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
  // Before every line, so nothing here remembers whether it was done: the
  // server and a refused second door log with no call's state in place.
  // openlog only sets the C library's ident, options and facility (without
  // LOG_NDELAY the connection is made by syslog), so again is as once.
  openlog("zelkvon", LOG_PID, LOG_DAEMON);
  syslog(LOG_INFO, "%s", text.c_str());
}

}  // namespace

std::string PrintableLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    // As a signed char, 0xE9 would be negative, pass for a byte below 0x20 and become "?".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7f && byte <= 0x9f)) c = '?';
  }
  return line;
}

int AppendCallLog(const std::string& directory, std::string_view text, std::time_t when,
                  const char* syslogSocket) {
  const std::string body = PrintableLine(text);
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  const std::string line = stamp + body + "\n";

  int err = 0;
  const std::string path = (directory.empty() ? "." : directory) + "/" + std::string(kCallLogName);
  const int fd = OpenLog(path);
  if (fd < 0) {
    err = -fd;
  } else {
    ssize_t n = 0;
    do {
      n = write(fd, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      err = errno;
    } else if (static_cast<size_t>(n) != line.size()) {
      // A short write sets no errno, so EIO reports it.
      err = EIO;
    }
    close(fd);
  }
  SendToSyslog(body, syslogSocket);
  return err;
}
