#include "term/utf8.h"

#include "term/cp437.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;

// The controls a door's text means as controls: they reach the terminal as
// they are, never as glyphs. TAB is among them because the local screen
// moves to the next tab stop on it; its glyph would put the caller's
// cursor seven columns behind the sysop's.
bool DoorControl(uint8_t b) {
  return b == 0 || b == '\a' || b == '\b' || b == '\t' || b == '\n' || b == '\f' || b == '\r' ||
         b == kEsc;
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

void Utf8Decoder::Feed(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    if (pending_.empty() && static_cast<uint8_t>(c) < 0x80) {
      out.push_back(c);
      continue;
    }
    pending_.push_back(c);
    switch (CheckUtf8(pending_)) {
      case Utf8Check::kPartial: break;
      case Utf8Check::kWhole:
        if (const uint8_t byte = Cp437OfUtf8(pending_)) out.push_back(static_cast<char>(byte));
        pending_.clear();
        break;
      case Utf8Check::kBroken: {
        // Dropped whole; a byte that cut a character short starts afresh.
        const bool cutShort = pending_.size() > 1;
        pending_.clear();
        if (cutShort) Feed(std::string_view(&c, 1), out);
        break;
      }
    }
  }
}

namespace {

// Bytes in a character led by `lead`; 0 when it cannot lead one.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The narrower second-byte ranges shut out overlong forms, surrogates and
// code points past U+10FFFF.
bool Utf8Continues(uint8_t lead, size_t index, uint8_t b) {
  uint8_t lo = 0x80;
  uint8_t hi = 0xBF;
  if (index == 1 && lead == 0xE0) lo = 0xA0;
  if (index == 1 && lead == 0xED) hi = 0x9F;
  if (index == 1 && lead == 0xF0) lo = 0x90;
  if (index == 1 && lead == 0xF4) hi = 0x8F;
  return b >= lo && b <= hi;
}

}  // namespace

Utf8Check CheckUtf8(std::string_view bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  const size_t length = Utf8Length(lead);
  if (length == 0) return Utf8Check::kBroken;
  for (size_t i = 1; i < bytes.size(); ++i) {
    if (!Utf8Continues(lead, i, static_cast<uint8_t>(bytes[i]))) return Utf8Check::kBroken;
  }
  return bytes.size() < length ? Utf8Check::kPartial : Utf8Check::kWhole;
}

uint8_t Cp437OfUtf8(std::string_view character) {
  const auto lead = static_cast<uint8_t>(character[0]);
  char32_t cp = lead & (0x7Fu >> character.size());
  for (size_t i = 1; i < character.size(); ++i) {
    cp = (cp << 6) | (static_cast<uint8_t>(character[i]) & 0x3Fu);
  }
  const uint8_t byte = UnicodeToCp437(cp);
  return byte >= 0x80 ? byte : 0;
}
