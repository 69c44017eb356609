#include "term/utf8.h"

#include "term/cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;

// The controls a door's text means as controls: they reach the terminal as
// they are, never as glyphs.
bool DoorControl(uint8_t b) {
  return b == 0 || b == '\a' || b == '\b' || b == '\n' || b == '\f' || b == '\r' || b == kEsc;
}

}  // namespace

void Utf8Encoder::Append(std::string_view cp437, std::string& out) {
  for (const char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) {
      // No sequence holds a high byte: it ends one, as a glyph.
      state_ = State::kText;
      AppendGlyphUtf8(b, out);
      continue;
    }
    if (state_ == State::kText) {
      if (b == kEsc) state_ = State::kEscape;
      if ((b < 0x20 || b == 0x7F) && !DoorControl(b)) {
        AppendGlyphUtf8(b, out);
      } else {
        out.push_back(c);
      }
      continue;
    }
    // Inside a sequence, as the local screen's painter reads it: CAN and SUB
    // cancel it, ESC starts another, any other control or DEL ends it and
    // is text again.
    if (b == kEsc) {
      out.push_back(c);
      state_ = State::kEscape;
    } else if (b < 0x20 || b == 0x7F) {
      state_ = State::kText;
      if (b == kCan || b == kSub || DoorControl(b)) {
        out.push_back(c);
      } else {
        AppendGlyphUtf8(b, out);
      }
    } else {
      out.push_back(c);
      if (state_ == State::kEscape && b == '[') {
        state_ = State::kCsi;
      } else if (b <= 0x2F) {
        if (state_ == State::kEscape) state_ = State::kIntermediate;
      } else if (state_ != State::kCsi || b >= 0x40) {
        state_ = State::kText;  // the final byte
      }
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
