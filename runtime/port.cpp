#include "runtime/port.h"

#include "platform/errors.h"
#include "runtime/events.h"
#include "runtime/host.h"

namespace {
bool isOpen = false;

SerialPort& Driver() { return *CurrentHost().port; }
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
  if (!Driver().Write(bytes)) RaiseCarrierLost();
}

bool PortInputPending() { return isOpen && Driver().Waiting() > 0; }

void ResetPort() { isOpen = false; }
