#include "tests/support/tmux_terminal.h"

#include <poll.h>

#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"

namespace {

CommandRun Tmux(const std::string& socket, std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/tmux", "-S", socket});
  Invocation run;
  run.argv = args;
  run.timeoutSeconds = 20;
  return RunCommand(run);
}

}  // namespace

TmuxTerminal::TmuxTerminal(const std::string& dir, const std::string& command) {
  // A server of its own each time: one that is being killed takes no new pane.
  static int made = 0;
  socket_ = dir + "/tmux-" + std::to_string(++made) + ".sock";
  Tmux(socket_, {"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-c", dir,
                 "sh -c '" + command + "; echo \"[exited $?]\"; exec cat'"});
}

TmuxTerminal::~TmuxTerminal() { Tmux(socket_, {"kill-server"}); }

std::string TmuxTerminal::Screen() const { return Tmux(socket_, {"capture-pane", "-p"}).out; }

bool TmuxTerminal::WaitFor(const std::string& text, double seconds) const {
  const double end = SteadySeconds() + seconds;
  for (;;) {
    if (Screen().find(text) != std::string::npos) return true;
    if (SteadySeconds() >= end) return false;
    poll(nullptr, 0, 100);  // tmux tells nobody when a pane changes: look again shortly
  }
}

void TmuxTerminal::Type(const std::string& text) const { Tmux(socket_, {"send-keys", "-l", text}); }

void TmuxTerminal::Press(const std::string& key) const { Tmux(socket_, {"send-keys", key}); }
