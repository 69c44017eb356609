#include "term/telnet.h"

using namespace telnet;

namespace {

// Options the door agrees to, for its own side and for the client's. Every
// other option is refused, so a client never waits for an answer.
struct OptionRule {
  uint8_t option;
  bool local;   // the door will do it
  bool remote;  // the client may do it
};
constexpr OptionRule kRules[] = {
    {kBinary, true, true},
    {kEcho, true, false},  // the door echoes; a client echoing too would double every key
    {kSuppressGoAhead, true, true},
};

const OptionRule* RuleFor(uint8_t option) {
  for (const OptionRule& rule : kRules) {
    if (rule.option == option) return &rule;
  }
  return nullptr;
}

void Say(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetLayer::Start() {
  std::string out;
  for (const uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    local_[option] = Side::kAsked;
    Say(out, kWill, option);
  }
  remote_[kBinary] = Side::kAsked;
  Say(out, kDo, kBinary);
  return out;
}

// Each side of each option is off, asked for or on; an answer goes out only
// when the state changes at the client's word, so the two ends never loop.
void TelnetLayer::Negotiate(uint8_t verb, uint8_t option, std::string& reply) {
  const OptionRule* rule = RuleFor(option);
  const bool wanted = verb == kDo || verb == kWill;
  const bool localSide = verb == kDo || verb == kDont;
  Side& side = localSide ? local_[option] : remote_[option];
  const bool allowed = rule && (localSide ? rule->local : rule->remote);
  const uint8_t yes = localSide ? kWill : kDo;
  const uint8_t no = localSide ? kWont : kDont;
  if (wanted) {
    if (side == Side::kOn) return;
    if (!allowed) {
      Say(reply, no, option);
      return;
    }
    if (side == Side::kOff) Say(reply, yes, option);
    side = Side::kOn;
  } else {
    if (side == Side::kOn) Say(reply, no, option);
    side = Side::kOff;
  }
}

void TelnetLayer::Feed(std::string_view bytes, std::string& data, std::string& reply) {
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        // CR NUL and CR LF are the client's way of sending one CR.
        if (b == 0 || b == '\n') break;
        [[fallthrough]];
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
        } else {
          data.push_back(c);
          if (b == '\r') state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (b == kIac) {
          data.push_back(c);
          state_ = State::kData;
        } else if (b == kSb) {
          state_ = State::kSb;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::kVerb;
        } else {
          state_ = State::kData;  // NOP, GA, AYT, a break ...: nothing for the door
        }
        break;
      case State::kVerb:
        Negotiate(verb_, b, reply);
        state_ = State::kData;
        break;
      case State::kSb:
        if (b == kIac) state_ = State::kSbIac;
        break;
      case State::kSbIac:
        if (b == kSe) {
          state_ = State::kData;
        } else if (b == kIac) {
          state_ = State::kSb;  // a doubled 255 inside the subnegotiation
        } else {
          // A command without the closing SE: the subnegotiation is over
          // and this byte is read as the command it is.
          state_ = State::kIac;
          Feed(std::string_view(&c, 1), data, reply);
        }
        break;
    }
  }
}

void TelnetLayer::Escape(std::string_view bytes, std::string& wire) {
  for (const char c : bytes) {
    wire.push_back(c);
    if (static_cast<uint8_t>(c) == kIac) wire.push_back(c);
  }
}
