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
// BS, LF, FF, CR, and ESC with the sequence after it, which passes whole.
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
  void Reset() { need_ = 0; }
  bool Pending() const { return need_ > 0; }

 private:
  void Finish(std::string& out);

  char32_t cp_ = 0;
  char32_t min_ = 0;  // smallest code point the sequence's length may carry
  int need_ = 0;      // continuation bytes still to come
};
