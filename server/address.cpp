/*
 * Turns text and socket structures into IpAddress and Endpoint values and back, and tests an
 * address against a list of networks. Text and IPv6 socket addresses both pass through FromV6,
 * which folds a mapped IPv4 address to plain IPv4, so Admits can compare families first and then
 * bits. The parsers answer false on bad input, and their output may already have been overwritten
 * by then.
 */
#include "server/address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {

constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Takes decimal digits only: no sign, no blank, no empty text. The limit of five characters holds
// 65535 and keeps the sum far from overflow before it is compared with max.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.size() > 5) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= max;
}

void FromV6(const uint8_t* raw, IpAddress& address) {
  address = {};
  if (std::memcmp(raw, kMappedPrefix, sizeof kMappedPrefix) == 0) {
    std::memcpy(address.bytes.data(), raw + 12, 4);
  } else {
    address.v6 = true;
    std::memcpy(address.bytes.data(), raw, 16);
  }
}

}  // namespace

bool ParseIpAddress(std::string_view text, IpAddress& address) {
  text = TrimBlanks(text);
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  if (text.empty() || text.size() > INET6_ADDRSTRLEN) return false;
  // inet_pton needs a terminated string, which a string_view does not promise.
  const std::string copy(text);
  address = {};
  if (inet_pton(AF_INET, copy.c_str(), address.bytes.data()) == 1) return true;
  uint8_t raw[16];
  if (inet_pton(AF_INET6, copy.c_str(), raw) != 1) return false;
  FromV6(raw, address);
  return true;
}

bool ParseEndpoint(std::string_view text, Endpoint& endpoint) {
  text = TrimBlanks(text);
  // The last colon splits off the port: "[::1]:2513" gives host "[::1]" and port 2513, while
  // "::1:2513" is refused below for its missing brackets.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = text.substr(0, colon);
  // An IPv6 address needs its brackets, so its own colons are not the port's.
  if (host.find(':') != std::string_view::npos && (host.empty() || host.front() != '[')) {
    return false;
  }
  unsigned long port = 0;
  if (!ParseNumber(text.substr(colon + 1), 65535, port)) return false;
  if (!ParseIpAddress(host, endpoint.address)) return false;
  endpoint.port = static_cast<uint16_t>(port);
  return true;
}

// A false answer with `bad` empty means the list had no entries; otherwise `bad` names the first
// wrong one, and `networks` keeps those read before it.
bool ParseNetworks(std::string_view text, std::vector<IpNetwork>& networks, std::string& bad) {
  networks.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t stop = text.find_first_of(", \t", at);
    const std::string_view entry =
        text.substr(at, stop == std::string_view::npos ? std::string_view::npos : stop - at);
    at = stop == std::string_view::npos ? text.size() : stop + 1;
    if (entry.empty()) continue;
    IpNetwork network;
    const size_t slash = entry.find('/');
    const std::string_view host = entry.substr(0, slash);
    // ParseIpAddress accepts brackets, but a network entry may not have them. A parsed host is
    // never empty, so front() is valid here.
    bool ok = ParseIpAddress(host, network.base) && host.front() != '[';
    if (ok) {
      // The family is the one left after folding, so a mapped IPv4 base takes a prefix of at most
      // 32.
      const unsigned long bits = network.base.v6 ? 128 : 32;
      unsigned long prefix = bits;
      if (slash != std::string_view::npos) ok = ParseNumber(entry.substr(slash + 1), bits, prefix);
      network.prefix = static_cast<int>(prefix);
    }
    if (!ok) {
      bad = std::string(entry);
      return false;
    }
    networks.push_back(network);
  }
  bad.clear();
  return !networks.empty();
}

bool Admits(const std::vector<IpNetwork>& networks, const IpAddress& address) {
  for (const IpNetwork& network : networks) {
    if (network.base.v6 != address.v6) continue;
    int bits = network.prefix;
    bool match = true;
    // Compares byte by byte while prefix bits remain. For /20 the masks are 0xff, 0xff and, with 4
    // bits left, 0xf0. A prefix of 0 skips the loop and matches every address of that family.
    for (size_t i = 0; bits > 0 && match; ++i, bits -= 8) {
      const auto mask = static_cast<uint8_t>(bits >= 8 ? 0xff : 0xff << (8 - bits));
      match = (network.base.bytes[i] & mask) == (address.bytes[i] & mask);
    }
    if (match) return true;
  }
  return false;
}

std::string AddressText(const IpAddress& address) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
  return text;
}

std::string EndpointText(const Endpoint& endpoint) {
  const std::string host = AddressText(endpoint.address);
  return (endpoint.address.v6 ? "[" + host + "]" : host) + ":" + std::to_string(endpoint.port);
}

bool FromSockaddr(const sockaddr* sa, socklen_t length, Endpoint& endpoint) {
  endpoint = {};
  if (sa->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    std::memcpy(endpoint.address.bytes.data(), &in->sin_addr, 4);
    endpoint.port = ntohs(in->sin_port);
    return true;
  }
  if (sa->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    FromV6(in6->sin6_addr.s6_addr, endpoint.address);
    endpoint.port = ntohs(in6->sin6_port);
    return true;
  }
  return false;
}

socklen_t ToSockaddr(const Endpoint& endpoint, sockaddr_storage& storage) {
  // Zeroed first, so the fields not set below are 0. The returned size is that of the family's own
  // structure, as bind expects.
  storage = {};
  if (!endpoint.address.v6) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    std::memcpy(&in->sin_addr, endpoint.address.bytes.data(), 4);
    in->sin_port = htons(endpoint.port);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  in6->sin6_family = AF_INET6;
  std::memcpy(&in6->sin6_addr, endpoint.address.bytes.data(), 16);
  in6->sin6_port = htons(endpoint.port);
  return sizeof(sockaddr_in6);
}
