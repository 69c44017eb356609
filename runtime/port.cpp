#include "runtime/port.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/errors.h"
#include "runtime/events.h"
#include "runtime/host.h"
#include "term/caller_screen.h"
#include "term/line_codec.h"

namespace {
bool isOpen = false;
bool lineStarted = false;  // the codec is set up for this call's line
Charset charset = Charset::kCp437;
LineCodec codec;
std::string received;  // the door's bytes, decoded, not yet read
size_t head = 0;
// The caller's screen as cells, while the output mode is diff.
std::unique_ptr<CallerScreen> callerScreen;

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
  if (head == received.size()) {
    received.clear();
    head = 0;
  }
  std::string reply;
  codec.Receive(wire, received, reply);
  // A failed answer raises nothing here: the line's carrier test sees it.
  if (!reply.empty()) Driver().Write(reply);
}

size_t Available() {
  if (head == received.size()) Pump();
  return received.size() - head;
}

// The first open of the call's line: its character set, and telnet when
// the line is a socket (unless the board has stripped telnet already).
void StartLine() {
  lineStarted = true;
  charset = CharsetNamed(Setting("ZELKVON_CHARSET"));
  codec.utf8 = charset == Charset::kUtf8;
  if (Driver().IsSocket() && Setting("ZELKVON_TELNET") != "0") {
    if (!Driver().Write(codec.StartTelnet())) RaiseCarrierLost();
  }
}

// The door's bytes to the line, through the codec.
void Send(std::string_view bytes) {
  if (!isOpen || bytes.empty()) return;
  bool sent = false;
  if (!codec.utf8 && !codec.telnetOn) {
    sent = Driver().Write(bytes);
  } else {
    std::string wire;
    codec.Send(bytes, wire);
    sent = Driver().Write(wire);
  }
  if (!sent) RaiseCarrierLost();
}
}  // namespace

void PortOpen(int port, int dataBits, int parity, long rate, int flow) {
  if (isOpen) PortClose();
  if (port == 0) return;
  if (port < 1 || port > 4 || !Driver().Open(port, dataBits, parity, rate, flow)) {
    RaiseError(kDeviceUnavailable);
  }
  isOpen = true;
  if (!lineStarted) StartLine();
}

void PortClose() {
  if (!isOpen) return;
  PortSync();
  Driver().Close();
  isOpen = false;
}

void PortFlush() {
  if (!isOpen) return;
  // Through the codec, so that a telnet command is answered, not lost.
  while (Driver().Waiting() > 0) Pump();
  received.clear();
  head = 0;
  codec.Discard();
}

int PortWaiting() {
  if (!isOpen) return 0;
  if (Driver().CarrierLost()) {
    RaiseCarrierLost();
    return 0;
  }
  return Available() > 0 ? 1 : 0;
}

int PortRead() {
  if (!isOpen || Available() == 0) return 0;
  return static_cast<unsigned char>(received[head++]);
}

int PortCarrierLost() { return isOpen && Driver().CarrierLost() ? 1 : 0; }

void PortWrite(std::string_view bytes) {
  if (!isOpen || bytes.empty()) return;
  if (callerScreen) {
    Send(callerScreen->Pass(bytes));
  } else {
    Send(bytes);
  }
}

void PortDraw(std::string_view bytes) {
  if (!isOpen || bytes.empty()) return;
  if (!callerScreen) {
    Send(bytes);
    return;
  }
  Send(callerScreen->Draw(bytes));
}

void PortDiffOutput(bool on) { callerScreen = on ? std::make_unique<CallerScreen>() : nullptr; }

void PortSync() {
  if (isOpen && callerScreen) Send(callerScreen->Flush());
}

void PortGiveUpWritesWhen(bool (*timeUp)()) { Driver().GiveUpWritesWhen(timeUp); }

bool PortInputPending() { return isOpen && Available() > 0; }

Charset PortCharset() { return charset; }

void PortSettleCharset(Charset found) {
  charset = found;
  codec.utf8 = found == Charset::kUtf8;
}

void PortQueryWindow(bool open) { codec.reports.SetPassing(open); }

std::vector<CursorReport> PortCursorReports() {
  if (isOpen) Available();
  return codec.reports.TakeReports();
}

bool PortNamed(int port) {
  return !Setting(("ZELKVON_COM" + std::to_string(port)).c_str()).empty();
}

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

void ResetPort() {
  isOpen = false;
  lineStarted = false;
  charset = Charset::kCp437;
  codec = LineCodec{};
  received.clear();
  head = 0;
  callerScreen.reset();
}
