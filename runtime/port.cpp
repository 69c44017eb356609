#include "runtime/port.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/error_detail.h"
#include "platform/errors.h"
#include "runtime/events.h"
#include "runtime/host.h"
#include "runtime/runtime_state.h"
#include "term/caller_screen.h"
#include "term/line_codec.h"

namespace {

PortState& Line() { return CurrentRuntime().port; }

SerialPort& Driver() { return *CurrentHost().port; }

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Takes in what the line has through the codec; telnet answers go back at once.
void Pump() {
  int waiting = Driver().Waiting();
  if (waiting <= 0) return;
  std::string wire;
  wire.reserve(static_cast<size_t>(waiting));
  for (; waiting > 0; --waiting) {
    const int byte = Driver().Read();
    if (byte < 0) break;
    wire.push_back(static_cast<char>(byte));
  }
  PortState& line = Line();
  if (line.head == line.received.size()) {
    line.received.clear();
    line.head = 0;
  }
  std::string reply;
  line.codec.Receive(wire, line.received, reply);
  // A failed answer raises nothing here: the line's carrier test sees it.
  if (!reply.empty()) Driver().Write(reply);
}

size_t Available() {
  const PortState& line = Line();
  if (line.head == line.received.size()) Pump();
  return line.received.size() - line.head;
}

// The first open of the call's line: its character set, and telnet when
// the line is a socket (unless the board has stripped telnet already).
void StartLine() {
  PortState& line = Line();
  line.lineStarted = true;
  line.charset = CharsetNamed(Setting("ZELKVON_CHARSET"));
  line.codec.utf8 = line.charset == Charset::kUtf8;
  if (Driver().IsSocket() && Setting("ZELKVON_TELNET") != "0") {
    if (!Driver().Write(line.codec.StartTelnet())) RaiseCarrierLost();
  }
}

// The door's bytes to the line, through the codec.
void Send(std::string_view bytes) {
  if (!Line().isOpen || bytes.empty()) return;
  bool sent = false;
  if (!Line().codec.utf8 && !Line().codec.telnetOn) {
    sent = Driver().Write(bytes);
  } else {
    std::string wire;
    Line().codec.Send(bytes, wire);
    sent = Driver().Write(wire);
  }
  if (!sent) RaiseCarrierLost();
}
}  // namespace

void PortOpen(int port, int dataBits, int parity, long rate, int flow) {
  const ErrorContext context("caller's line");
  if (Line().isOpen) PortClose();
  if (port == 0) return;
  if (port < 1 || port > 4 || !Driver().Open(port, dataBits, parity, rate, flow)) {
    RaiseError(kDeviceUnavailable);
  }
  Line().isOpen = true;
  if (!Line().lineStarted) StartLine();
}

void PortClose() {
  if (!Line().isOpen) return;
  PortSync();
  Driver().Close();
  Line().isOpen = false;
}

void PortFlush() {
  if (!Line().isOpen) return;
  // Through the codec, so that a telnet command is answered, not lost.
  while (Driver().Waiting() > 0) Pump();
  PortState& line = Line();
  line.received.clear();
  line.head = 0;
  line.codec.Discard();
}

int PortWaiting() {
  if (!Line().isOpen) return 0;
  if (Driver().CarrierLost()) {
    RaiseCarrierLost();
    return 0;
  }
  return Available() > 0 ? 1 : 0;
}

int PortRead() {
  if (!Line().isOpen || Available() == 0) return 0;
  PortState& line = Line();
  return static_cast<unsigned char>(line.received[line.head++]);
}

int PortCarrierLost() { return Line().isOpen && Driver().CarrierLost() ? 1 : 0; }

void PortWrite(std::string_view bytes) {
  if (!Line().isOpen || bytes.empty()) return;
  if (Line().callerScreen) {
    Send(Line().callerScreen->Pass(bytes));
  } else {
    Send(bytes);
  }
}

void PortDraw(std::string_view bytes) {
  if (!Line().isOpen || bytes.empty()) return;
  if (!Line().callerScreen) {
    Send(bytes);
    return;
  }
  Send(Line().callerScreen->Draw(bytes));
}

void PortDiffOutput(bool on) {
  Line().callerScreen = on ? std::make_unique<CallerScreen>() : nullptr;
}

void PortSync() {
  if (Line().isOpen && Line().callerScreen) Send(Line().callerScreen->Flush());
}

void PortGiveUpWritesWhen(bool (*timeUp)()) { Driver().GiveUpWritesWhen(timeUp); }

bool PortInputPending() { return Line().isOpen && Available() > 0; }

std::string_view PortWaitingBytes() {
  if (!Line().isOpen || Available() == 0) return {};
  const PortState& line = Line();
  return std::string_view(line.received).substr(line.head);
}

Charset PortCharset() { return Line().charset; }

void PortSettleCharset(Charset found) {
  Line().charset = found;
  Line().codec.utf8 = found == Charset::kUtf8;
}

void PortQueryWindow(bool open) { Line().codec.reports.SetPassing(open); }

std::vector<CursorReport> PortCursorReports() {
  if (Line().isOpen) Available();
  return Line().codec.reports.TakeReports();
}

bool PortNamed(int port) {
  return !Setting(("ZELKVON_COM" + std::to_string(port)).c_str()).empty();
}

std::string PortLineText() { return Driver().LineText(); }

int16_t PortForUnnamedLine() {
  for (int16_t port = 1; port <= 4; ++port) {
    if (PortNamed(port)) return Driver().IsOwnTerminal(port) ? 0 : port;
  }
  return 0;
}

HandleKind PortHandleKind(int fd) { return Driver().DescribeHandle(fd); }

void PortUseHandle(int port, int fd) {
  Driver().UseHandle(port, fd);
  // The door's own standard input or output as the caller's line: the
  // sysop's screen must not be drawn there.
  if (Console* console = CurrentHost().console; console && fd <= 2) console->Detach();
}
