#include "console/console_wire.h"

#include <algorithm>

namespace wire {

namespace {

constexpr size_t kHeader = 4;
// In a screen's flags: every cell is in it, for a terminal to draw anew.
constexpr int kWholeScreen = 4;

bool KnownType(uint8_t b) {
  switch (static_cast<Type>(b)) {
    case Type::kAttach:
    case Type::kQuery:
    case Type::kKeys:
    case Type::kDetach:
    case Type::kShellDone:
    case Type::kRedraw:
    case Type::kWelcome:
    case Type::kBusy:
    case Type::kRefused:
    case Type::kInfo:
    case Type::kScreen:
    case Type::kShell:
    case Type::kShellEnd:
    case Type::kBye: return true;
  }
  return false;
}

// Needs four bytes; both callers make sure of them. The casts through uint8_t keep a byte of 0x80
// or more from extending its sign into the higher bits. Length bytes 0, 1, 2 give 258.
size_t PayloadLength(std::string_view header) {
  return static_cast<size_t>(static_cast<uint8_t>(header[1])) << 16 |
         static_cast<size_t>(static_cast<uint8_t>(header[2])) << 8 |
         static_cast<size_t>(static_cast<uint8_t>(header[3]));
}

void PutByte(std::string& out, int value) { out.push_back(static_cast<char>(value & 0xFF)); }

uint8_t Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

// Fields of a listing: a two-byte length and the bytes.
void PutField(std::string& out, std::string_view field) {
  // A longer field is cut to what two length bytes can hold.
  const size_t n = std::min<size_t>(field.size(), 0xFFFF);
  PutByte(out, static_cast<int>(n >> 8));
  PutByte(out, static_cast<int>(n));
  out.append(field.substr(0, n));
}

// Takes one field off the front of `in`, so successive calls walk through a listing. On false `in`
// has not moved. Bytes 0, 2, 'h', 'i' give "hi" and take four bytes away.
bool GetField(std::string_view& in, std::string& field) {
  if (in.size() < 2) return false;
  const size_t n = static_cast<size_t>(Byte(in, 0)) << 8 | Byte(in, 1);
  if (in.size() < 2 + n) return false;
  field.assign(in.substr(2, n));
  in.remove_prefix(2 + n);
  return true;
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
  // An over-long payload is cut here without notice, as Feed at the other end would break the
  // whole stream on it.
  payload = payload.substr(0, kMaxPayload);
  std::string out;
  out.reserve(kHeader + payload.size());
  PutByte(out, static_cast<int>(type));
  PutByte(out, static_cast<int>(payload.size() >> 16));
  PutByte(out, static_cast<int>(payload.size() >> 8));
  PutByte(out, static_cast<int>(payload.size()));
  out.append(payload);
  return out;
}

bool Reader::Feed(std::string_view bytes) {
  if (broken_) return false;
  buffer_.append(bytes);
  // Check every whole header now, so a bad stream is refused at once.
  while (scan_ + kHeader <= buffer_.size()) {
    const std::string_view header(buffer_.data() + scan_, kHeader);
    const size_t length = PayloadLength(header);
    if (!KnownType(Byte(header, 0)) || length > kMaxPayload) {
      broken_ = true;
      // Whole messages not yet taken by Next are dropped too.
      buffer_.clear();
      head_ = scan_ = 0;
      return false;
    }
    // This may step beyond the bytes received: a first header announcing 10 bytes moves scan_ to
    // 14 with perhaps only 4 buffered. The loop then waits until later calls bring the next
    // header.
    scan_ += kHeader + length;
  }
  return true;
}

bool Reader::Next(Message& out) {
  // head_ never passes the end of buffer_, so the subtraction cannot wrap. A header found here has
  // already been checked by Feed, which is why type and length are used as they are.
  if (broken_ || buffer_.size() - head_ < kHeader) return false;
  const std::string_view header(buffer_.data() + head_, kHeader);
  const size_t length = PayloadLength(header);
  if (buffer_.size() - head_ < kHeader + length) return false;
  out.type = static_cast<Type>(Byte(header, 0));
  out.payload.assign(buffer_, head_ + kHeader, length);
  head_ += kHeader + length;
  if (head_ == buffer_.size()) {
    buffer_.clear();
    head_ = scan_ = 0;
  } else if (head_ > kMaxPayload) {
    // A stream that never runs dry must not keep what it has handed out.
    buffer_.erase(0, head_);
    // scan_ is never behind head_ here, and moves by the same amount to stay on the same header:
    // 70000 and 70500 become 0 and 500.
    scan_ -= head_;
    head_ = 0;
  }
  return true;
}

std::string EncodeScreen(const Screen* previous, const Screen& next, int bells) {
  std::string out;
  PutByte(out, next.Row());
  PutByte(out, next.Col());
  PutByte(out, (next.CursorVisible() ? 1 : 0) | (next.WrapPending() ? 2 : 0) |
                   (previous ? 0 : kWholeScreen));
  PutByte(out, std::clamp(bells, 0, 255));
  // Runs of changed cells: row, column, count, then character and attribute.
  for (int r = 1; r <= Screen::kRows; ++r) {
    int c = 1;
    while (c <= Screen::kCols) {
      if (previous && previous->At(r, c) == next.At(r, c)) {
        ++c;
        continue;
      }
      int end = c;
      while (end <= Screen::kCols && !(previous && previous->At(r, end) == next.At(r, end))) ++end;
      PutByte(out, r);
      PutByte(out, c);
      PutByte(out, end - c);
      for (int i = c; i < end; ++i) {
        PutByte(out, next.At(r, i).ch);
        PutByte(out, next.At(r, i).attr);
      }
      c = end;
    }
  }
  return out;
}

bool WholeScreen(std::string_view payload) {
  return payload.size() >= 4 && (Byte(payload, 2) & kWholeScreen) != 0;
}

// The first pass proves that each run lies on the screen and has all its bytes, so the second
// reads without checks and a bad payload leaves the mirror untouched.
bool ApplyScreen(std::string_view payload, Screen& mirror) {
  if (payload.size() < 4) return false;
  const int row = Byte(payload, 0);
  const int col = Byte(payload, 1);
  if (row < 1 || row > Screen::kRows || col < 1 || col > Screen::kCols) return false;
  // Check every run before changing anything.
  for (size_t at = 4; at < payload.size();) {
    if (payload.size() - at < 3) return false;
    const int r = Byte(payload, at);
    const int c = Byte(payload, at + 1);
    const int n = Byte(payload, at + 2);
    // n is at least 1 here, so the last column is c + n - 1: three cells from column 5 end at 7.
    if (r < 1 || r > Screen::kRows || c < 1 || n < 1 || c + n - 1 > Screen::kCols) return false;
    at += 3 + 2 * static_cast<size_t>(n);
    if (at > payload.size()) return false;
  }
  for (size_t at = 4; at < payload.size();) {
    const int r = Byte(payload, at);
    const int c = Byte(payload, at + 1);
    const int n = Byte(payload, at + 2);
    at += 3;
    for (int i = 0; i < n; ++i, at += 2) {
      mirror.Put(r, c + i, Cell{Byte(payload, at), Byte(payload, at + 1)});
    }
  }
  // Flag bits as EncodeScreen packs them: 2 for a pending wrap, 1 for a visible cursor.
  mirror.SetCursorRaw(row, col, (Byte(payload, 2) & 2) != 0);
  mirror.ShowCursor((Byte(payload, 2) & 1) != 0);
  for (int i = 0; i < Byte(payload, 3); ++i) mirror.Bell();
  return true;
}

std::string EncodeKeys(const std::vector<PcKey>& keys) {
  std::string out;
  for (const PcKey& key : keys) {
    PutByte(out, key.ascii);
    PutByte(out, key.scan);
    PutByte(out, key.shift);
  }
  return out;
}

// Keys are appended, so what `out` already holds stays. An empty payload is valid and adds none.
bool DecodeKeys(std::string_view payload, std::vector<PcKey>& out) {
  if (payload.size() % 3 != 0) return false;
  for (size_t at = 0; at < payload.size(); at += 3) {
    out.push_back(PcKey{Byte(payload, at), Byte(payload, at + 1), Byte(payload, at + 2)});
  }
  return true;
}

std::string EncodeInfo(const Info& info) {
  std::string out;
  PutField(out, std::to_string(info.node));
  PutField(out, info.caller);
  PutField(out, std::to_string(info.timeLeft));
  PutField(out, info.directory);
  PutField(out, info.config);
  return out;
}

// Fields are read in EncodeInfo's order and must use up the payload exactly. `out` is assigned
// only at the end, so a failure leaves it as it was.
bool DecodeInfo(std::string_view payload, Info& out) {
  std::string node;
  std::string timeLeft;
  Info info;
  if (!GetField(payload, node) || !GetField(payload, info.caller) || !GetField(payload, timeLeft) ||
      !GetField(payload, info.directory) || !GetField(payload, info.config) || !payload.empty()) {
    return false;
  }
  const auto number = [](const std::string& text, int& value) {
    // Nine characters, sign included, always fit a 32-bit int, so std::stoi below cannot throw for
    // range.
    if (text.empty() || text.size() > 9) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    // A lone minus sign would make std::stoi throw.
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
      if (text[k] < '0' || text[k] > '9') return false;
    }
    value = std::stoi(text);
    return true;
  };
  if (!number(node, info.node) || !number(timeLeft, info.timeLeft)) return false;
  out = std::move(info);
  return true;
}

}  // namespace wire
