/*
 * Builds the call log's lines from the shared `door` record and hands them to AppendCallLog along
 * with the host's syslog socket. The start and end lines both go through CallLog, which puts the
 * node and caller in front. They read `door` as it stands, so the time left, the cash and the list
 * place have to be stored there first.
 */
#include "state/call_record.h"

#include <ctime>

#include "platform/call_log.h"
#include "platform/command_line.h"
#include "platform/error_detail.h"
#include "runtime/host.h"
#include "runtime/port.h"
#include "state/convert.h"
#include "state/door_state.h"

namespace {

std::string Who() {
  const std::string config = AbsolutePath(Trim(CommandLine()));
  // A node number or a name alone is enough for the long form; the caller is left out only when
  // both are missing.
  if (door.nodeNumber <= 0 && door.userName.empty()) return "node " + config;
  return "node " + std::to_string(door.nodeNumber) + " (" + config + "), caller " +
         Trim(door.userName);
}

const char* CharsetName(Charset charset) {
  switch (charset) {
    case Charset::kUtf8: return "utf8";
    case Charset::kAuto: return "auto";
    case Charset::kCp437: break;
  }
  return "cp437";
}

}  // namespace

void CallLog(const std::string& text) {
  AppendCallLog(".", Who() + ": " + text, std::time(nullptr), CurrentHost().syslogSocket);
}

void LogCallStart() {
  std::string line = "call begins ";
  if (door.localMode == 1) {
    line += "at the local keyboard (a local call)";
  } else {
    line += "on COM" + std::to_string(door.comPort) + ", " + PortLineText();
  }
  CallLog(line + ", charset " + CharsetName(PortCharset()) + ", " +
          std::to_string(door.timeLeftNow) + " minutes");
}

void LogCallEnd() {
  std::string line = "call ends: " + (door.callEnding.empty() ? "ended" : door.callEnding) + "; " +
                     std::to_string(door.timeLeftNow) + " minutes left, cash " +
                     NumPlain(door.callCash);
  // A place of 0 passes neither test, so an unknown place adds nothing to the line.
  if (door.listPlace > 0) line += ", place " + std::to_string(door.listPlace) + " on the list";
  if (door.listPlace < 0) line += ", not on the list";
  CallLog(line);
}
