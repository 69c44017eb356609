// The opening of an RLogin connection: a NUL, then the client's user name,
// the server's user name and "terminal/speed", each ended by a NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest field taken; a longer one ends the handshake as malformed.
inline constexpr size_t kRloginFieldLimit = 64;

struct RloginHandshake {
  std::string clientUser;
  std::string serverUser;
  std::string terminal;  // before the "/"
  std::string speed;     // after it; "" when none was given
};

enum class HandshakeState { kMore, kDone, kBad };

// Looks at the bytes received so far. kMore: all of them belong to the
// handshake and it is not complete; kDone: the first `used` bytes are the
// whole handshake (what follows is the caller's); kBad: not an RLogin
// opening, or a field past its limit.
HandshakeState ParseRloginHandshake(std::string_view bytes, RloginHandshake& handshake,
                                    size_t& used);
