// The door's side of the console socket: it publishes the socket, lets one
// console attach at a time (only the door's own user and root), sends that
// console the local screen and takes its keys, as the mirror the Linux
// console serves. Nothing here blocks: the door's wait polls the
// descriptors it names.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console_wire.h"
#include "platform/console_mirror.h"
#include "term/keys.h"
#include "term/screen.h"

class ConsoleServer : public ConsoleMirror {
 public:
  // Sockets go into the first of `directories` that is private to this
  // user; `owner` is the user besides root who may attach.
  ConsoleServer(std::vector<std::string> directories, uid_t owner);
  ConsoleServer(std::string directory, uid_t owner)
      : ConsoleServer(std::vector<std::string>{std::move(directory)}, owner) {}
  ~ConsoleServer() override;
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  // Publishes the console of the door started with `config`. False when
  // it cannot (the door then runs on without one); Refusal says why.
  bool Publish(const std::string& config);
  const std::string& Refusal() const { return refusal_; }
  // Tells an attached console the door ends, closes every connection and
  // removes the socket (unless another door has taken its place).
  void Withdraw(const std::string& farewell);
  const std::string& SocketPath() const { return path_; }

  // Who holds the console when no socket console does (the door's own
  // terminal); empty when nobody does.
  void SetHolder(std::string holder) override { holder_ = std::move(holder); }
  // What a listing shows of this door.
  void SetInfo(int node, const std::string& caller, int timeLeft) override;

  // The descriptors the door's wait must watch.
  void AddPollFds(std::vector<pollfd>& fds) const override;
  // After the wait: whether any of them had something (so the next
  // ServiceIfDue has work to do).
  void NoteReady(const std::vector<pollfd>& fds) override;
  // Accepts and answers connections and takes the attached console's keys.
  void Service(std::vector<PcKey>& keys) override;
  // Service, when the last wait saw the socket ready (or none has waited
  // yet): the keyboard is read far more often than anything arrives here.
  void ServiceIfDue(std::vector<PcKey>& keys) override;
  // Sends the screen to the attached console (as much as it takes now;
  // the rest follows as it reads).
  void Refresh(const Screen& screen) override;
  void Redraw() override { shownValid_ = false; }
  bool TakeLost() override { return std::exchange(lost_, false); }
  bool Attached() const { return attached_.fd >= 0; }

  // The shell runs in the attached console's terminal: StartShell asks for
  // it (false with nothing attached); ShellOver is true once it ended or
  // the console went away; EndShell asks the console to end it now.
  bool StartShell() override;
  bool ShellOver() const override { return !shell_; }
  void EndShell() override;

 private:
  struct Connection {
    int fd = -1;
    wire::Reader reader;
    uid_t uid = 0;
    pid_t pid = 0;
  };
  void Accept();
  void ServePending(Connection& c);
  void ServeAttached(std::vector<PcKey>& keys);
  // Reads what waits; false when the peer is gone or its stream broke.
  static bool Receive(Connection& c);
  // Sends at once on a short-lived connection, then it is closed.
  static void Answer(Connection& c, wire::Type type, const std::string& payload);
  void Drop(Connection& c);
  void DropAttached();
  void Flush();

  std::vector<std::string> directories_;
  uid_t owner_;
  std::string refusal_;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  int listenFd_ = -1;
  std::string holder_;
  wire::Info info_;
  std::deque<Connection> pending_;
  Connection attached_;
  std::string attachedHolder_;
  std::string outbox_;
  // The newest screen for the attached console and what it was last sent:
  // made when a console is attached, so a door nobody watches keeps none.
  struct Mirror {
    Screen latest;
    Screen shown;
  };
  std::unique_ptr<Mirror> mirror_;
  bool haveLatest_ = false;
  bool shownValid_ = false;
  int bellsShown_ = 0;
  bool shell_ = false;
  bool due_ = true;
  bool lost_ = false;  // the attached console went away since TakeLost
};
