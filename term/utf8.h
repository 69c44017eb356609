// The caller's UTF-8 terminal: CP437 text out as UTF-8, UTF-8 typed in
// back to CP437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// CP437 text for a UTF-8 terminal: every byte of 128 and above as the
// UTF-8 form of its glyph, and so are the control bytes 1-31 and 127 (the
// PC's faces, arrows and notes of ANSI art), as the local screen shows
// them. Only the controls the door itself means stay controls: NUL, BEL,
// BS, TAB, LF, FF, CR, and ESC with the sequence after it, which passes whole.
// The place inside a sequence carries over from one write to the next.
class Utf8Encoder {
 public:
  void Append(std::string_view cp437, std::string& out);
  void Reset() { state_ = State::kText; }

 private:
  enum class State : uint8_t { kText, kEscape, kIntermediate, kCsi };
  State state_ = State::kText;
};

// Turns UTF-8 from the caller into CP437 bytes, one character at a time,
// across reads. A character CP437 has no glyph for above ASCII is dropped,
// and so is every broken sequence (stray continuation, overlong form,
// surrogate, a lead byte cut short by the next character).
class Utf8Decoder {
 public:
  void Feed(std::string_view bytes, std::string& out);
  // Forgets a character begun but not finished.
  void Reset() { pending_.clear(); }
  bool Pending() const { return !pending_.empty(); }

 private:
  std::string pending_;  // the character begun, at most three bytes
};

// What bytes that begin with one of 128 or above are so far, read as UTF-8.
// The caller's line and the sysop's keys read UTF-8 by this one rule.
enum class Utf8Check : uint8_t {
  kPartial,  // a character begun: more bytes to come
  kWhole,    // one whole character
  // The first byte cannot begin a character (a continuation byte, C0, C1,
  // F5 to FF), or the last cannot continue it (an overlong form, a
  // surrogate, past U+10FFFF, or a byte below 128).
  kBroken,
};
Utf8Check CheckUtf8(std::string_view bytes);
// The CP437 byte above ASCII of one whole character, 0 where CP437 has no
// glyph for it there: a typed U+263A must not become control byte 1, nor
// U+2302 the DEL that erases, nor an arrow glyph Esc or Enter.
uint8_t Cp437OfUtf8(std::string_view character);
