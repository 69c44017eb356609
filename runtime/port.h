// The serial-port driver as the door calls it. Port 0 makes every call a
// no-op; a port that cannot be opened is run-time error 68.
#pragma once

#include <string_view>

void PortOpen(int port, int dataBits, int parity, long rate, int flow);
void PortClose();
void PortFlush();
// 1 when a received byte waits, else 0; raises the carrier-lost event and
// answers 0 when the carrier is gone.
int PortWaiting();
// The next received byte, 0 when none waits; never blocks.
int PortRead();
// 1 when the carrier is absent on the open port.
int PortCarrierLost();
// Sends the bytes; when the carrier is gone, drops them and raises the
// carrier-lost event.
void PortWrite(std::string_view bytes);
// A received byte waits (for the input wait; raises nothing).
bool PortInputPending();
void ResetPort();
