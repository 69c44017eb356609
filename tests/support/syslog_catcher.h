// A syslog of the test's own: a datagram socket the test listens on, which
// a program started through Wrap() finds at /dev/log. Wrap() runs it in a
// private mount namespace whose /dev holds the devices a door uses and
// this socket as log, so the machine's /dev and its syslog are never
// touched and tests running at once never see each other's lines.
#pragma once

#include <string>
#include <vector>

class SyslogCatcher {
 public:
  // The socket and the namespace's /dev are made in `dir`.
  explicit SyslogCatcher(const std::string& dir);
  ~SyslogCatcher();
  SyslogCatcher(const SyslogCatcher&) = delete;
  SyslogCatcher& operator=(const SyslogCatcher&) = delete;

  // The words that start a command line to run the rest of it that way.
  std::vector<std::string> Wrap() const;
  // Reads what arrived until a message holds `text` (true) or the time ran out.
  bool WaitFor(const std::string& text, double seconds = 10);
  const std::vector<std::string>& Messages() const { return messages_; }
  std::string All() const;

 private:
  std::string dir_;
  std::string socket_;
  int fd_ = -1;
  std::vector<std::string> messages_;
};
