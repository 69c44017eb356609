// An RLogin opening as a hostile client could send it: the parser must say
// "more", "done" or "bad" without crashing, never take a field past its
// limit, and where it is done, the bytes it took are a handshake on their own.
#include "server/rlogin_handshake.h"
#include "tests/fuzz/fuzz_target.h"

ZV_FUZZ_TARGET(Rlogin) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RloginHandshake h;
  size_t used = 0;
  const HandshakeState state = ParseRloginHandshake(bytes, h, used);
  if (state != HandshakeState::kDone) {
    ZV_FUZZ_CHECK(used == 0);
    return 0;
  }
  ZV_FUZZ_CHECK(used >= 4 && used <= size && bytes[used - 1] == '\0');
  ZV_FUZZ_CHECK(h.clientUser.size() <= kRloginFieldLimit);
  ZV_FUZZ_CHECK(h.serverUser.size() <= kRloginFieldLimit);
  ZV_FUZZ_CHECK(h.terminal.size() + h.speed.size() <= kRloginFieldLimit);
  RloginHandshake again;
  size_t usedAgain = 0;
  ZV_FUZZ_CHECK(ParseRloginHandshake(bytes.substr(0, used), again, usedAgain) ==
                HandshakeState::kDone);
  ZV_FUZZ_CHECK(usedAgain == used && again.clientUser == h.clientUser &&
                again.serverUser == h.serverUser && again.speed == h.speed);
  // One byte short of it, it is not done yet.
  ZV_FUZZ_CHECK(ParseRloginHandshake(bytes.substr(0, used - 1), again, usedAgain) ==
                HandshakeState::kMore);
  return 0;
}
