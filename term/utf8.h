// The caller's UTF-8 terminal: CP437 text out as UTF-8, UTF-8 typed in
// back to CP437. Bytes below 128 (controls, escape sequences, ASCII) pass
// unchanged both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends `cp437` with every byte of 128 and above as the UTF-8 form of
// its glyph.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);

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
