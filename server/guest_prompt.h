// Asking a telnet guest's name before the door starts: the door's own
// telnet negotiation, "What is your name?", the answer echoed as it is
// typed, three tries. Bytes in, bytes out; the server keeps the time.
#pragma once

#include <string>
#include <string_view>

#include "term/telnet.h"

inline constexpr int kGuestTries = 3;
inline constexpr size_t kGuestNameShortest = 2;
inline constexpr size_t kGuestNameLongest = 25;

class GuestPrompt {
 public:
  enum class Result { kMore, kName, kGiveUp };
  // The negotiation and the first question.
  std::string Start();
  // The client's bytes; what goes back is appended to `reply`. After kName
  // the name is in Name(); after kGiveUp the third answer was no name.
  Result Feed(std::string_view bytes, std::string& reply);
  const std::string& Name() const { return name_; }

 private:
  TelnetLayer telnet_;
  std::string line_;
  std::string name_;
  int tries_ = 0;
};

// 2 to 25 letters, digits and blanks, not all blanks; blanks at either end
// do not count.
bool ValidGuestName(const std::string& name);
