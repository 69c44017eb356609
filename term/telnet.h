// Telnet on a socket line: the door's side of option negotiation, the
// removal of commands from what the client sends, and IAC doubling on
// what the door sends. Pure bytes in, bytes out; split reads are fine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace telnet {
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetLayer {
 public:
  // What the door says first: it will echo and suppress go-ahead, and asks
  // for binary both ways, which puts a telnet client in character mode.
  std::string Start();
  // Appends the client's data to `data` and the door's answers to `reply`.
  void Feed(std::string_view bytes, std::string& data, std::string& reply);
  // `bytes` for the wire: byte 255 doubled.
  static void Escape(std::string_view bytes, std::string& wire);

  // Whether an option is on for the door's side (WILL) or the client's (DO).
  bool Local(uint8_t option) const { return local_[option] == Side::kOn; }
  bool Remote(uint8_t option) const { return remote_[option] == Side::kOn; }

 private:
  enum class State { kData, kCr, kIac, kVerb, kSb, kSbIac };
  enum class Side : uint8_t { kOff, kAsked, kOn };
  void Negotiate(uint8_t verb, uint8_t option, std::string& reply);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  std::array<Side, 256> local_{};
  std::array<Side, 256> remote_{};
};
