#include "term/utf8.h"

#include "term/cp437.h"

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  for (const char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);  // controls and escape sequences as they are
    } else {
      AppendGlyphUtf8(byte, out);
    }
  }
}

void Utf8Decoder::Finish(std::string& out) {
  if (cp_ < min_ || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF)) return;
  // Only glyphs above ASCII: a typed U+263A must not become control byte 1,
  // nor U+2302 the DEL that erases.
  const uint8_t byte = UnicodeToCp437(cp_);
  if (byte >= 0x80) out.push_back(static_cast<char>(byte));
}

void Utf8Decoder::Feed(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (need_ > 0) {
      if ((b & 0xC0) == 0x80) {
        cp_ = (cp_ << 6) | (b & 0x3F);
        if (--need_ == 0) Finish(out);
        continue;
      }
      need_ = 0;  // cut short: the broken start is dropped, this byte starts afresh
    }
    if (b < 0x80) {
      out.push_back(c);
    } else if ((b & 0xE0) == 0xC0) {
      cp_ = b & 0x1F, min_ = 0x80, need_ = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp_ = b & 0x0F, min_ = 0x800, need_ = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp_ = b & 0x07, min_ = 0x10000, need_ = 3;
    }
    // A stray continuation byte or 0xF8-0xFF is dropped.
  }
}
