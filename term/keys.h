// PC keys as the door reads them, and the decoder that turns a terminal's
// byte sequences (xterm, vt220, rxvt, Linux console) into them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An ordinary key has its byte in `ascii` (scan may be 0); an extended key
// has ascii 0 and its scan code. `shift` is the PC shift state: Alt 8,
// Num Lock 32, Caps Lock 64, added.
struct PcKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  uint8_t shift = 0;
  bool operator==(const PcKey&) const = default;
  bool Extended() const { return ascii == 0; }
  // What a keyboard read returns: one byte, or byte 0 and the scan code.
  std::string Code() const;
};

namespace scan {
constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kDown = 80;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
}  // namespace scan
constexpr uint8_t kShiftAlt = 8;
constexpr uint8_t kShiftNumLock = 32;
constexpr uint8_t kShiftCapsLock = 64;

// The scan code of a letter key on a US keyboard (X 45, N 49), 0 for others.
uint8_t LetterScanCode(char letter);

class KeyDecoder {
 public:
  // Decodes bytes, appending finished keys to `out`. An incomplete escape
  // sequence at the end is kept until more bytes come or Flush is called.
  void Feed(std::string_view bytes, std::vector<PcKey>& out);
  // True while an incomplete sequence waits for its next byte.
  bool Pending() const { return !pending_.empty(); }
  // No further byte came in time: a lone ESC becomes the Esc key, ESC and a
  // letter that never completed become Alt+letter, other fragments are dropped.
  void Flush(std::vector<PcKey>& out);

 private:
  std::string pending_;
};
