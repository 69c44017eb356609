// A real terminal for a real client: a program (Debian's rlogin or telnet)
// run in a tmux pane of 80 by 25 on a tmux server of the test's own, its
// screen read as tmux's emulator shows it and its keys typed through tmux.
#pragma once

#include <string>

class TmuxTerminal {
 public:
  // `command` runs under sh in `dir`; when it ends the pane shows
  // "[exited STATUS]" and stays.
  TmuxTerminal(const std::string& dir, const std::string& command);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  // The pane's rows as text.
  std::string Screen() const;
  // Reads the pane until `text` shows; false when `seconds` ran out.
  bool WaitFor(const std::string& text, double seconds = 30) const;
  // Types the characters as they are; Press sends a key by tmux's name (Enter).
  void Type(const std::string& text) const;
  void Press(const std::string& key) const;

 private:
  std::string socket_;
};
