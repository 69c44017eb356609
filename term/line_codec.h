// Everything between the caller's raw line and the door's bytes. In:
// telnet commands out, UTF-8 back to CP437, stray cursor reports out.
// Out: CP437 to UTF-8, byte 255 doubled. Each stage is off by default, so
// a CP437 caller on a serial line gets the door's bytes unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/cursor_report.h"
#include "term/telnet.h"
#include "term/utf8.h"

enum class Charset { kCp437, kUtf8, kAuto };

// "utf8" and "auto" (any case) name their sets; anything else is CP437.
Charset CharsetNamed(std::string_view name);

struct LineCodec {
  bool telnetOn = false;
  bool utf8 = false;
  TelnetLayer telnet;
  Utf8Decoder decoder;
  Utf8Encoder encoder;
  CursorReportFilter reports;

  // Turns on telnet and returns the door's opening offer.
  std::string StartTelnet();
  // Appends the door's bytes from `wire` to `in` and what must go back to
  // the client at once (telnet answers) to `reply`.
  void Receive(std::string_view wire, std::string& in, std::string& reply);
  // Appends `bytes` as they go on the wire.
  void Send(std::string_view bytes, std::string& wire);
  // Forgets decoded bytes not yet taken: a half character, a held report
  // start. The telnet state stays, so a command split by the discard is
  // still read as one.
  void Discard();
};
