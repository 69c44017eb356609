/*
 * Parses an RLogin opening afresh from its first byte on each call, so the caller keeps the bytes
 * and passes them all again after kMore.
 */
#include "server/rlogin_handshake.h"

HandshakeState ParseRloginHandshake(std::string_view bytes, RloginHandshake& handshake,
                                    size_t& used) {
  handshake = {};
  used = 0;
  if (bytes.empty()) return HandshakeState::kMore;
  if (bytes[0] != '\0') return HandshakeState::kBad;
  std::string* fields[] = {&handshake.clientUser, &handshake.serverUser, &handshake.terminal};
  size_t at = 1;
  for (std::string* field : fields) {
    const size_t end = bytes.find('\0', at);
    // An unfinished field is measured too, so a client that sends no NUL is refused at its 65th
    // byte.
    const size_t length = (end == std::string_view::npos ? bytes.size() : end) - at;
    if (length > kRloginFieldLimit) return HandshakeState::kBad;
    if (end == std::string_view::npos) return HandshakeState::kMore;
    field->assign(bytes.substr(at, length));
    at = end + 1;
  }
  used = at;
  // Splits at the first slash: "ansi/115200" gives terminal "ansi" and speed "115200".
  const size_t slash = handshake.terminal.find('/');
  if (slash != std::string::npos) {
    handshake.speed = handshake.terminal.substr(slash + 1);
    handshake.terminal.resize(slash);
  }
  return HandshakeState::kDone;
}
