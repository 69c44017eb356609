// The PROXY protocol header (versions 1 and 2) that a load balancer such as
// HAProxy puts before a connection's own bytes to name the real client.
#pragma once

#include <cstddef>
#include <string_view>

#include "server/address.h"
#include "server/rlogin_handshake.h"

// Version 1's longest line, CR LF included.
inline constexpr size_t kProxyV1Limit = 107;
// Version 2's fixed part; its address block follows, at most this long here.
inline constexpr size_t kProxyV2Fixed = 16;
inline constexpr size_t kProxyV2Limit = 536;

struct ProxyHeader {
  bool local = true;  // no client named (LOCAL, UNKNOWN): the connection's own address stands
  Endpoint source;
};

// As ParseRloginHandshake: kMore while every byte so far belongs to a
// header still incomplete, kDone with the header's length in `used`, kBad
// for anything that is not a header within the limits.
HandshakeState ParseProxyHeader(std::string_view bytes, ProxyHeader& header, size_t& used);
