// The serial-port driver as the door calls it. Port 0 makes every call a
// no-op; a port that cannot be opened is run-time error 68. Between the
// driver and the door sits the caller's line codec: telnet on a socket,
// the caller's character set, and stray cursor reports taken out.
#pragma once

#include <string_view>
#include <vector>

#include "platform/services.h"
#include "term/cursor_report.h"
#include "term/line_codec.h"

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
// A write that waits on a full line ends as a lost carrier once `timeUp`
// turns true during the wait (see SerialPort::GiveUpWritesWhen).
void PortGiveUpWritesWhen(bool (*timeUp)());
// A received byte waits (for the input wait; raises nothing).
bool PortInputPending();
// The received bytes not yet read, left waiting for PortRead.
std::string_view PortWaitingBytes();

// The caller's character set as ZELKVON_CHARSET chose it at the first open.
Charset PortCharset();
// What the auto probe found: the caller's set from now on.
void PortSettleCharset(Charset found);
// While the window is open, cursor reports reach the door and are noted;
// outside it they are taken out whole.
void PortQueryWindow(bool open);
// The reports noted in the window so far, taken.
std::vector<CursorReport> PortCursorReports();

// What the open line is, for the call log.
std::string PortLineText();
// ZELKVON_COMn names the port's line.
bool PortNamed(int port);
// For a drop file that names no port: the first port whose line the sysop
// named, or 0 (a local call) when none is named or that line is the door's
// own terminal, where the sysop plays at the console.
int16_t PortForUnnamedLine();
// What kind of descriptor a board handed down.
HandleKind PortHandleKind(int fd);
// `port` is that descriptor from the next open on.
void PortUseHandle(int port, int fd);
