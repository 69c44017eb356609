// The console socket's messages, between a running door and the terminal
// that attaches to it. A message is a type byte, a three-byte big-endian
// payload length and the payload. The door sends screen cells, never
// terminal bytes: the attached side draws its own terminal from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/keys.h"
#include "term/screen.h"

namespace wire {

enum class Type : uint8_t {
  // From the attaching side.
  kAttach = 'A',     // text: the terminal it attaches from
  kQuery = 'L',      // asks for the door's Info, then the door closes
  kKeys = 'K',       // PC keys, three bytes each: ascii, scan, shift
  kDetach = 'D',     // the console lets go; the call goes on
  kShellDone = 'E',  // the shell the door asked for has ended
  kRedraw = 'C',     // the sysop's Ctrl-L: send the whole screen again
  // From the door.
  kWelcome = 'W',   // attached; the whole screen follows
  kBusy = 'B',      // text: who holds the console
  kRefused = 'R',   // text: why this peer may not attach
  kInfo = 'I',      // the door's Info
  kScreen = 'S',    // changed cells, the cursor and bells to ring
  kShell = 'X',     // run a shell in the attached terminal now
  kShellEnd = 'Z',  // the call ended: end that shell
  kBye = 'Q',       // text: the door ends
};

// Nothing either side sends comes near this; more is a broken stream.
constexpr size_t kMaxPayload = 64 * 1024;

struct Message {
  Type type = Type::kBye;
  std::string payload;
};

std::string Encode(Type type, std::string_view payload = {});

// Splits a byte stream into messages.
class Reader {
 public:
  // Takes in received bytes. False once the stream is broken (an unknown
  // type or an over-long payload); nothing more comes out of it then.
  bool Feed(std::string_view bytes);
  // The next whole message, false when none has fully arrived.
  bool Next(Message& out);
  bool Broken() const { return broken_; }

 private:
  std::string buffer_;
  size_t head_ = 0;  // the next message
  size_t scan_ = 0;  // the next header not yet checked
  bool broken_ = false;
};

// The cells of `next` that differ from `previous` (all of them when it is
// null), the cursor, and `bells` rings.
std::string EncodeScreen(const Screen* previous, const Screen& next, int bells);
// Applies a screen payload to `mirror`, ringing its bells there. False, and
// `mirror` unchanged, when the payload is malformed.
bool ApplyScreen(std::string_view payload, Screen& mirror);
// The payload holds every cell (the first screen, a redraw): the terminal
// showing it is drawn anew, whatever it shows now.
bool WholeScreen(std::string_view payload);

std::string EncodeKeys(const std::vector<PcKey>& keys);
// False when the payload is not whole keys.
bool DecodeKeys(std::string_view payload, std::vector<PcKey>& out);

// What a listing shows of a running door.
struct Info {
  int node = 0;
  std::string caller;
  int timeLeft = 0;
  std::string directory;  // the door's working directory
  std::string config;     // the configuration's absolute path
  bool operator==(const Info&) const = default;
};
std::string EncodeInfo(const Info& info);
bool DecodeInfo(std::string_view payload, Info& out);

}  // namespace wire
