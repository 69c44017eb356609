/*
 * Carries bytes between the caller's line and the door in stages, with telnet and UTF-8 switched
 * by their flags. Receive strips telnet, decodes UTF-8, then filters cursor reports; Send encodes
 * first and escapes last. The report filter runs whatever the flags say.
 */
#include "term/line_codec.h"

#include <cctype>

namespace {
// Only `a` is lowered, so `b` must be given in lower case.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}
}  // namespace

Charset CharsetNamed(std::string_view name) {
  if (SameIgnoringCase(name, "utf8")) return Charset::kUtf8;
  if (SameIgnoringCase(name, "auto")) return Charset::kAuto;
  return Charset::kCp437;
}

std::string LineCodec::StartTelnet() {
  telnetOn = true;
  return telnet.Start();
}

void LineCodec::Receive(std::string_view wire, std::string& in, std::string& reply) {
  std::string stripped;
  if (telnetOn) {
    telnet.Feed(wire, stripped, reply);
    // The view now points into `stripped`, which must outlive the later stages.
    wire = stripped;
  }
  std::string decoded;
  if (utf8) {
    decoder.Feed(wire, decoded);
    wire = decoded;
  }
  reports.Feed(wire, in);
}

void LineCodec::Send(std::string_view bytes, std::string& wire) {
  std::string encoded;
  if (utf8) {
    encoder.Append(bytes, encoded);
    bytes = encoded;
  }
  if (telnetOn) {
    TelnetLayer::Escape(bytes, wire);
  } else {
    wire.append(bytes);
  }
}

void LineCodec::Discard() {
  decoder.Reset();
  reports.DiscardHeld();
}
