#include "term/keys.h"

#include "term/utf8.h"

namespace {

constexpr char kEsc = '\x1b';
// No terminal sends a key longer than this; a longer sequence is noise and
// is dropped whole. Pending bytes never exceed it.
constexpr size_t kMaxSequence = 16;

constexpr PcKey Ext(uint8_t scanCode) { return PcKey{0, scanCode, 0}; }

struct Row {
  std::string_view seq;
  PcKey key;
};

// Keys as xterm, vt220, rxvt and the Linux console send them. Modified forms
// (CSI 1;m X and CSI n;m ~) are brought back to these rows by CsiKey.
constexpr Row kTable[] = {
    {"\x1bOP", Ext(scan::kF1)},        {"\x1bOQ", Ext(scan::kF1 + 1)},
    {"\x1bOR", Ext(scan::kF1 + 2)},    {"\x1bOS", Ext(scan::kF1 + 3)},
    {"\x1b[11~", Ext(scan::kF1)},      {"\x1b[12~", Ext(scan::kF1 + 1)},
    {"\x1b[13~", Ext(scan::kF1 + 2)},  {"\x1b[14~", Ext(scan::kF1 + 3)},
    {"\x1b[15~", Ext(scan::kF1 + 4)},  {"\x1b[17~", Ext(scan::kF1 + 5)},
    {"\x1b[18~", Ext(scan::kF1 + 6)},  {"\x1b[19~", Ext(scan::kF1 + 7)},
    {"\x1b[20~", Ext(scan::kF1 + 8)},  {"\x1b[21~", Ext(scan::kF1 + 9)},
    {"\x1b[[A", Ext(scan::kF1)},       {"\x1b[[B", Ext(scan::kF1 + 1)},
    {"\x1b[[C", Ext(scan::kF1 + 2)},   {"\x1b[[D", Ext(scan::kF1 + 3)},
    {"\x1b[[E", Ext(scan::kF1 + 4)},   {"\x1b[A", Ext(scan::kUp)},
    {"\x1b[B", Ext(scan::kDown)},      {"\x1b[C", Ext(scan::kRight)},
    {"\x1b[D", Ext(scan::kLeft)},      {"\x1bOA", Ext(scan::kUp)},
    {"\x1bOB", Ext(scan::kDown)},      {"\x1bOC", Ext(scan::kRight)},
    {"\x1bOD", Ext(scan::kLeft)},      {"\x1b[H", Ext(scan::kHome)},
    {"\x1bOH", Ext(scan::kHome)},      {"\x1b[1~", Ext(scan::kHome)},
    {"\x1b[7~", Ext(scan::kHome)},     {"\x1b[F", Ext(scan::kEnd)},
    {"\x1bOF", Ext(scan::kEnd)},       {"\x1b[4~", Ext(scan::kEnd)},
    {"\x1b[8~", Ext(scan::kEnd)},      {"\x1b[2~", Ext(scan::kInsert)},
    {"\x1b[3~", Ext(scan::kDelete)},   {"\x1b[5~", Ext(scan::kPageUp)},
    {"\x1b[6~", Ext(scan::kPageDown)},
};

// What the decoder does with its pending bytes once one more has arrived.
enum class Verdict : uint8_t {
  kKey,      // a complete key
  kPartial,  // a prefix of something: wait for more
  kDrop,     // a complete sequence that means nothing: forget it
  kBreak,    // the last byte cannot continue it: settle the rest, redo the byte
  kSkip,     // an over-long CSI: forget the last byte, wait for the final
};

struct Match {
  Verdict verdict;
  PcKey key = {};
};

bool IsLetter(uint8_t b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
bool IsCsiParam(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

PcKey Ordinary(uint8_t b) { return PcKey{b == 127 ? uint8_t{8} : b, 0, 0}; }
PcKey Alt(uint8_t letter) { return PcKey{0, LetterScanCode(static_cast<char>(letter)), kShiftAlt}; }
// A high-bit byte on its own: a meta key's Alt+letter when its low bits are
// a letter, else the byte itself.
PcKey LoneHighByte(uint8_t b) {
  const auto low = static_cast<uint8_t>(b & 0x7F);
  return IsLetter(low) ? Alt(low) : Ordinary(b);
}

Match Key(PcKey key) { return Match{Verdict::kKey, key}; }
Match Only(Verdict verdict) { return Match{verdict}; }

const PcKey* Find(std::string_view seq) {
  for (const Row& row : kTable) {
    if (row.seq == seq) return &row.key;
  }
  return nullptr;
}

// A complete CSI that is not a row as it stands: the first parameter and the
// final byte decide the key, a modifier after them is ignored.
Match CsiKey(std::string_view params, char final) {
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) {
    return Only(Verdict::kDrop);
  }
  const std::string_view first = params.substr(0, params.find(';'));
  char buf[kMaxSequence + 2];
  size_t n = 0;
  buf[n++] = kEsc;
  if (final == '~') {
    buf[n++] = '[';
    for (char c : first) buf[n++] = c;
  } else if (!params.empty() && (first.empty() || first == "1")) {
    buf[n++] = 'O';  // CSI 1;m X is the SS3 key X with a modifier
  } else {
    return Only(Verdict::kDrop);
  }
  buf[n++] = final;
  const PcKey* key = Find(std::string_view(buf, n));
  return key ? Key(*key) : Only(Verdict::kDrop);
}

Match ClassifyEscape(std::string_view s) {
  bool prefix = false;
  for (const Row& row : kTable) {
    if (row.seq == s) return Key(row.key);
    prefix = prefix || (row.seq.size() > s.size() && row.seq.starts_with(s));
  }
  if (prefix) return Only(Verdict::kPartial);
  const auto last = static_cast<uint8_t>(s.back());
  if (s.size() == 2) return IsLetter(last) ? Key(Alt(last)) : Only(Verdict::kBreak);
  if (s[1] == '[' && s[2] != '[') {
    if (IsCsiParam(last)) return Only(s.size() > kMaxSequence ? Verdict::kSkip : Verdict::kPartial);
    if (!IsFinal(last)) return Only(Verdict::kBreak);
    if (s.size() > kMaxSequence) return Only(Verdict::kDrop);
    return CsiKey(s.substr(2, s.size() - 3), static_cast<char>(last));
  }
  // SS3 (ESC O x) and the console's ESC [ [ x end at one final byte.
  return Only(IsFinal(last) ? Verdict::kDrop : Verdict::kBreak);
}

// A character in UTF-8 is the key of its CP437 glyph. Unlike the caller's
// line, which drops a broken one, a high byte that begins no character is a
// key of its own: a sysop's terminal sends the PC's bytes or a meta key.
Match ClassifyHigh(std::string_view s) {
  switch (CheckUtf8(s)) {
    case Utf8Check::kPartial: return Only(Verdict::kPartial);
    case Utf8Check::kWhole: {
      const uint8_t byte = Cp437OfUtf8(s);
      return byte ? Key(Ordinary(byte)) : Only(Verdict::kDrop);
    }
    case Utf8Check::kBroken: break;
  }
  return s.size() == 1 ? Key(LoneHighByte(static_cast<uint8_t>(s[0]))) : Only(Verdict::kBreak);
}

// An unfinished sequence that gets no more bytes: ESC alone is the Esc key,
// ESC and a letter is Alt+letter, a high-bit byte alone is LoneHighByte;
// anything else is dropped.
void Settle(std::string_view s, std::vector<PcKey>& out) {
  const auto first = static_cast<uint8_t>(s[0]);
  if (s.size() == 1) {
    out.push_back(first == kEsc ? PcKey{27, 0, 0} : LoneHighByte(first));
  } else if (s.size() == 2 && s[0] == kEsc && IsLetter(static_cast<uint8_t>(s[1]))) {
    out.push_back(Alt(static_cast<uint8_t>(s[1])));
  }
}

}  // namespace

std::string PcKey::Code() const {
  if (Extended()) return std::string{'\0', static_cast<char>(scan)};
  return std::string(1, static_cast<char>(ascii));
}

uint8_t LetterScanCode(char letter) {
  // The letter rows of a US keyboard and the scan code each row starts at.
  struct KeyRow {
    std::string_view keys;
    uint8_t first;
  };
  static constexpr KeyRow kKeyRows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  if (!IsLetter(static_cast<uint8_t>(letter))) return 0;
  const char lower = static_cast<char>(letter | 0x20);
  for (const KeyRow& row : kKeyRows) {
    const size_t at = row.keys.find(lower);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first + at);
  }
  return 0;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<PcKey>& out) {
  for (const char c : bytes) {
    if (pending_.empty() && c != kEsc && static_cast<uint8_t>(c) < 0x80) {
      // NUL is no key; telnet sends it after CR.
      if (c != '\0') out.push_back(Ordinary(static_cast<uint8_t>(c)));
      continue;
    }
    pending_.push_back(c);
    const Match m = static_cast<uint8_t>(pending_[0]) >= 0x80 ? ClassifyHigh(pending_)
                                                              : ClassifyEscape(pending_);
    switch (m.verdict) {
      case Verdict::kKey:
        out.push_back(m.key);
        pending_.clear();
        break;
      case Verdict::kPartial: break;
      case Verdict::kSkip: pending_.pop_back(); break;
      case Verdict::kDrop: pending_.clear(); break;
      case Verdict::kBreak:
        pending_.pop_back();
        Settle(pending_, out);
        pending_.clear();
        Feed(std::string_view(&c, 1), out);  // from empty, one byte never breaks again
        break;
    }
  }
}

void KeyDecoder::Flush(std::vector<PcKey>& out) {
  if (!pending_.empty()) Settle(pending_, out);
  pending_.clear();
}
