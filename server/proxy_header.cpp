/*
 * Recognises a PROXY header at the start of a connection's bytes and takes the client's address
 * and port from it. The opening bytes choose between the text form and the binary form, and each
 * parser then waits for its whole header before it reads an address. Nothing is kept between
 * calls: the caller passes all the bytes from the start again after kMore, and `used` counts only
 * with kDone.
 */
#include "server/proxy_header.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kV1Start = "PROXY ";
// The length is given because the signature contains a NUL, at which a plain literal would end.
constexpr std::string_view kV2Signature("\r\n\r\n\0\r\nQUIT\n", 12);

// Splits at every single blank, so a doubled or trailing blank yields an empty word and upsets the
// word count ParseV1 checks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at <= line.size()) {
    const size_t blank = line.find(' ', at);
    const size_t stop = blank == std::string_view::npos ? line.size() : blank;
    words.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

bool Port(std::string_view text, uint16_t& port) {
  // At most five digits keep the sum at 99999 or less, so it cannot overflow before the range
  // check. "0" passes, "080" does not.
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

HandshakeState ParseV1(std::string_view bytes, ProxyHeader& header, size_t& used) {
  const size_t crlf = bytes.find("\r\n");
  if (crlf == std::string_view::npos) {
    // With this many bytes and no CR LF yet, the line can only end past the limit, so waiting is
    // pointless.
    if (bytes.size() >= kProxyV1Limit) return HandshakeState::kBad;
    // A line end of its own in the middle is no header.
    if (bytes.find('\n') != std::string_view::npos) return HandshakeState::kBad;
    return HandshakeState::kMore;
  }
  if (crlf + 2 > kProxyV1Limit) return HandshakeState::kBad;
  const std::vector<std::string_view> words = Words(bytes.substr(0, crlf));
  if (words.size() < 2) return HandshakeState::kBad;
  used = crlf + 2;
  // Whatever follows UNKNOWN on the line is ignored, and `local` stays true.
  if (words[1] == "UNKNOWN") return HandshakeState::kDone;
  if (words.size() != 6 || (words[1] != "TCP4" && words[1] != "TCP6")) return HandshakeState::kBad;
  Endpoint destination;
  const bool v6 = words[1] == "TCP6";
  if (!ParseIpAddress(words[2], header.source.address) ||
      !ParseIpAddress(words[3], destination.address) || !Port(words[4], header.source.port) ||
      !Port(words[5], destination.port)) {
    return HandshakeState::kBad;
  }
  // The family must be the one named (a mapped IPv4 address counts as TCP6's).
  const bool named6 = words[2].find(':') != std::string_view::npos;
  if (named6 != v6) return HandshakeState::kBad;
  header.local = false;
  return HandshakeState::kDone;
}

HandshakeState ParseV2(std::string_view bytes, ProxyHeader& header, size_t& used) {
  if (bytes.size() < kProxyV2Fixed) return HandshakeState::kMore;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  // The length is big-endian: bytes 0x01 0x02 give 258.
  const size_t length = (static_cast<size_t>(byte(14)) << 8) | byte(15);
  // Judged from the fixed part alone, so a block over 520 bytes (536 - 16) is refused at once and
  // not waited for.
  if (kProxyV2Fixed + length > kProxyV2Limit) return HandshakeState::kBad;
  const uint8_t version = byte(12) >> 4;
  const uint8_t command = byte(12) & 0x0f;
  if (version != 2 || command > 1) return HandshakeState::kBad;
  if (bytes.size() < kProxyV2Fixed + length) return HandshakeState::kMore;
  // Set before the command and family are looked at, so the address block is skipped even when no
  // address is taken from it.
  used = kProxyV2Fixed + length;
  if (command == 0) return HandshakeState::kDone;  // LOCAL: the balancer's own check
  const uint8_t family = byte(13) >> 4;
  const uint8_t transport = byte(13) & 0x0f;
  const auto* block = reinterpret_cast<const uint8_t*>(bytes.data()) + kProxyV2Fixed;
  if (family == 1 && transport == 1) {  // TCP over IPv4
    // Two 4-byte addresses and two 2-byte ports: the source address is at 0 and its port at 8. A
    // longer block is accepted, and the rest goes unread.
    if (length < 12) return HandshakeState::kBad;
    header.source = {};
    std::memcpy(header.source.address.bytes.data(), block, 4);
    header.source.port = static_cast<uint16_t>(block[8] << 8 | block[9]);
  } else if (family == 2 && transport == 1) {  // TCP over IPv6
    // Two 16-byte addresses and two ports make 36, with the source port at 32.
    if (length < 36) return HandshakeState::kBad;
    sockaddr_storage storage{};
    Endpoint source;
    source.address.v6 = true;
    std::memcpy(source.address.bytes.data(), block, 16);
    source.port = static_cast<uint16_t>(block[32] << 8 | block[33]);
    // Round trip through the socket form, so a mapped IPv4 address reads as one.
    const socklen_t size = ToSockaddr(source, storage);
    FromSockaddr(reinterpret_cast<const sockaddr*>(&storage), size, header.source);
  } else {
    return HandshakeState::kDone;  // UNSPEC, UDP or Unix: no client address to use
  }
  header.local = false;
  return HandshakeState::kDone;
}

}  // namespace

HandshakeState ParseProxyHeader(std::string_view bytes, ProxyHeader& header, size_t& used) {
  header = {};
  used = 0;
  // Compares only as much as has arrived: "PRO" gives kMore, "PRX" matches neither start and gives
  // kBad. No bytes at all also give kMore.
  const size_t v1 = std::min(bytes.size(), kV1Start.size());
  if (bytes.substr(0, v1) == kV1Start.substr(0, v1)) {
    return v1 < kV1Start.size() ? HandshakeState::kMore : ParseV1(bytes, header, used);
  }
  const size_t v2 = std::min(bytes.size(), kV2Signature.size());
  if (bytes.substr(0, v2) == kV2Signature.substr(0, v2)) {
    return v2 < kV2Signature.size() ? HandshakeState::kMore : ParseV2(bytes, header, used);
  }
  return HandshakeState::kBad;
}
