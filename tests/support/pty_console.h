// `zelkvon --console` run as a sysop would, in a terminal of its own: a
// pseudo-terminal of a chosen size whose screen is rebuilt as it is drawn.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/term_model.h"

class PtyConsole {
 public:
  // Runs `zelkvon --console` with `arguments` in `dir`; as the user (and
  // group) `runAs` when that is not 0 and the tests run as root; with the
  // NAME=value entries of `env` in place of inherited ones (the socket
  // places of the tests' own otherwise).
  PtyConsole(const std::string& dir, const std::vector<std::string>& arguments, int rows = 25,
             int cols = 80, uid_t runAs = 0, std::vector<std::string> env = {});
  ~PtyConsole();
  PtyConsole(const PtyConsole&) = delete;
  PtyConsole& operator=(const PtyConsole&) = delete;

  // The sysop types.
  void Send(std::string_view bytes);
  // Resizes the terminal as a window would; the screen model starts over
  // with garbage in every cell, so whatever is not redrawn shows.
  void Resize(int rows, int cols);
  // Reads the terminal until `shown` holds (true) or the timeout passed.
  bool Until(const std::function<bool()>& shown, double timeoutSeconds = 10);
  bool RowStarts(int row, const std::string& text) {
    return Until([&] { return screen.RowText(row).rfind(text, 0) == 0; });
  }
  // The exit status once the program ended within the timeout, else -1.
  int WaitExit(double timeoutSeconds = 10);
  // Everything the program wrote, escape sequences and all.
  const std::string& output() const { return output_; }

  TermModel screen;

 private:
  void Pump(double timeoutSeconds);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
};
