#include "runtime/port.h"

#include <memory>

#include "platform/errors.h"
#include "runtime/events.h"
#include "runtime/host.h"
#include "term/caller_screen.h"

namespace {
bool isOpen = false;
// The caller's screen as cells, while the output mode is diff.
std::unique_ptr<CallerScreen> callerScreen;

SerialPort& Driver() { return *CurrentHost().port; }

void Send(std::string_view bytes) {
  if (!isOpen || bytes.empty()) return;
  if (!Driver().Write(bytes)) RaiseCarrierLost();
}
}  // namespace

void PortOpen(int port, int dataBits, int parity, long rate, int flow) {
  if (isOpen) PortClose();
  if (port == 0) return;
  if (port < 1 || port > 4 || !Driver().Open(port, dataBits, parity, rate, flow)) {
    RaiseError(kDeviceUnavailable);
  }
  isOpen = true;
}

void PortClose() {
  if (!isOpen) return;
  PortSync();
  Driver().Close();
  isOpen = false;
}

void PortFlush() {
  if (isOpen) Driver().Flush();
}

int PortWaiting() {
  if (!isOpen) return 0;
  if (Driver().CarrierLost()) {
    RaiseCarrierLost();
    return 0;
  }
  return Driver().Waiting() > 0 ? 1 : 0;
}

int PortRead() {
  if (!isOpen) return 0;
  const int byte = Driver().Read();
  return byte < 0 ? 0 : byte;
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

bool PortInputPending() { return isOpen && Driver().Waiting() > 0; }

void ResetPort() {
  isOpen = false;
  callerScreen.reset();
}
