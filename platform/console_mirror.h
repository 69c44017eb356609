// A second terminal for the sysop's console: one that attaches from
// elsewhere, is sent the local screen and types keys into the door. The
// Linux console and shell serve it through this interface alone, so they
// know nothing of how it is reached (the console socket, in console/).
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "term/keys.h"
#include "term/screen.h"

class ConsoleMirror {
 public:
  virtual ~ConsoleMirror() = default;

  // Who holds the console when no mirror does (the door's own terminal);
  // empty when nobody does.
  virtual void SetHolder(std::string holder) = 0;
  // What a listing of running doors shows of this call.
  virtual void SetInfo(int node, const std::string& caller, int timeLeft) = 0;

  // The descriptors the door's wait must watch, and what the wait found.
  virtual void AddPollFds(std::vector<pollfd>& fds) const = 0;
  virtual void NoteReady(const std::vector<pollfd>& fds) = 0;
  // Answers whoever asks and takes the attached terminal's keys.
  virtual void Service(std::vector<PcKey>& keys) = 0;
  // Service, only when the last wait saw something for it (or none has
  // waited yet).
  virtual void ServiceIfDue(std::vector<PcKey>& keys) = 0;
  // Sends the screen to the attached terminal without waiting on it.
  virtual void Refresh(const Screen& screen) = 0;
  // The next screen sent is the whole of it, and the terminal draws every
  // cell again.
  virtual void Redraw() = 0;
  // True once after the attached terminal went away (it closed, vanished
  // or detached), so a chat with it can end.
  virtual bool TakeLost() = 0;

  // The shell runs in the attached terminal: StartShell asks for it (false
  // with nothing attached); ShellOver is true once it ended or the terminal
  // went away; EndShell asks for it to end now.
  virtual bool StartShell() = 0;
  virtual bool ShellOver() const = 0;
  virtual void EndShell() = 0;
};
