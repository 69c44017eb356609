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
// Bytes for an ANSI caller's screen. Sent as they are, unless the output
// mode is diff: then they are drawn on the door's copy of the caller's
// screen, and the caller gets what changed when the door next waits.
void PortDraw(std::string_view bytes);
// Diff output on or off (off, the default, sends every byte as it is).
void PortDiffOutput(bool on);
// Sends what the caller's screen still lacks; the waits call it first.
void PortSync();
// A received byte waits (for the input wait; raises nothing).
bool PortInputPending();
void ResetPort();
