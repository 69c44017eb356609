/*
 * Turns a telnet caller's keystrokes into a checked name without doing any input or output itself.
 * Start's text goes out first; each Feed then strips the telnet layer from the bytes and edits
 * line_, which lives on between calls, so a name may arrive in pieces.
 */
#include "server/guest_prompt.h"

#include <cctype>

namespace {

constexpr std::string_view kQuestion = "What is your name? ";
constexpr std::string_view kAgain = "\r\nA name is 2 to 25 letters, digits and blanks.\r\n";

bool NameByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ' '; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool ValidGuestName(const std::string& name) {
  const std::string trimmed = Trimmed(name);
  if (trimmed.size() < kGuestNameShortest || trimmed.size() > kGuestNameLongest) return false;
  for (char c : trimmed) {
    // std::isalnum follows the C locale in force, so the second test keeps bytes from 0x80 up out
    // whatever the locale says.
    if (!NameByte(c) || static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string GuestPrompt::Start() { return telnet_.Start() + "\r\n" + std::string(kQuestion); }

GuestPrompt::Result GuestPrompt::Feed(std::string_view bytes, std::string& reply) {
  std::string data;
  std::string answers;
  telnet_.Feed(bytes, data, answers);
  reply += answers;
  for (char c : data) {
    if (c == '\r' || c == '\n') {
      if (ValidGuestName(line_)) {
        name_ = Trimmed(line_);
        reply += "\r\n";
        return Result::kName;
      }
      line_.clear();
      // An empty line costs a try too; the third refused line ends the dialogue without asking
      // again.
      if (++tries_ >= kGuestTries) {
        reply += "\r\n";
        return Result::kGiveUp;
      }
      reply += std::string(kAgain) + std::string(kQuestion);
    } else if (c == '\b' || c == '\x7f') {
      if (!line_.empty()) {
        line_.pop_back();
        reply += "\b \b";
      }
    } else if (NameByte(c) && static_cast<unsigned char>(c) < 0x80 &&
               line_.size() < kGuestNameLongest) {
      line_ += c;
      // Echoed only when stored, so the screen shows what line_ holds.
      reply += c;
    }
  }
  return Result::kMore;
}
