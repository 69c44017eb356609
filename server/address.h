// Network addresses as the server's settings write them and its
// connections carry them: a listener's HOST:PORT, a list of addresses and
// networks (CIDR) that are let in, and one address as the logs show it.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One IPv4 or IPv6 address; an IPv4 address that arrives mapped into IPv6
// (a listener on [::]) is kept as IPv4, so one network matches it either way.
struct IpAddress {
  bool v6 = false;
  std::array<uint8_t, 16> bytes{};  // IPv4 in the first four
  bool operator==(const IpAddress&) const = default;
};

struct IpNetwork {
  IpAddress base;
  int prefix = 0;  // bits that must match
};

struct Endpoint {
  IpAddress address;
  uint16_t port = 0;
};

// "192.0.2.7", "2001:db8::1" (brackets allowed).
bool ParseIpAddress(std::string_view text, IpAddress& address);
// "HOST:PORT" or "[V6]:PORT"; port 0 asks the kernel for a free one.
bool ParseEndpoint(std::string_view text, Endpoint& endpoint);
// "192.0.2.0/24, 127.0.0.1, ::1": blanks and commas between entries; an
// address alone is a network of one. False on an empty list or a bad entry,
// with the entry in `bad`.
bool ParseNetworks(std::string_view text, std::vector<IpNetwork>& networks, std::string& bad);
bool Admits(const std::vector<IpNetwork>& networks, const IpAddress& address);

std::string AddressText(const IpAddress& address);
// "192.0.2.7:2513", "[2001:db8::1]:2513".
std::string EndpointText(const Endpoint& endpoint);

// From and to the socket API's forms.
bool FromSockaddr(const sockaddr* sa, socklen_t length, Endpoint& endpoint);
socklen_t ToSockaddr(const Endpoint& endpoint, sockaddr_storage& storage);
