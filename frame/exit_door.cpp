/*
 * Ends a call in a fixed order: optional farewell, drop file, port, call log, exit. The port stays
 * open until the farewell has been sent. An error left by the drop-file step is logged but does
 * not stop the shutdown.
 */
#include "frame/exit_door.h"

#include <cmath>
#include <string>

#include "dropfile/put_sys.h"
#include "frame/display.h"
#include "frame/error_report.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/port.h"
#include "state/call_record.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "term/pc_colors.h"

namespace {

// Blanks that centre a text of the measured one's length, cut to 78.
std::string CentrePad(const std::string& measured) {
  // Capping the length at 78 keeps the padding at one blank or more, so the cast never sees a
  // negative. A 30-character text gets (80 - 30) / 2 = 25 blanks.
  const double length = static_cast<double>(Left(measured, 78).size());
  return std::string(static_cast<size_t>(RoundHalfEven((80 - length) / 2)), ' ');
}

}  // namespace

void ExitDoor(const std::string& showFarewell) {
  FileCloseAll();
  if (UCase(showFarewell) == "Y") {
    Output(2);
    // The measured text leaves out the ^ marks, so they do not shift the centring.
    Display(CentrePad("Thank YOU FOR USING " + door.doorTitle) + "Thank you for using ^" +
                door.doorTitle + "^",
            pc::kYellow, pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
    Output(1);
    const std::string board = Trim(door.bbsName);
    Display(CentrePad("PLEASE WAIT WHILE " + board + " RELOADS.") + "Please wait while |" + board +
                "| reloads.",
            pc::kLightCyan, pc::kBlack, 0, 0, 0, 0, 0, 0, 0);
    Display(" ", pc::kWhite, pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
    Output(2);
  }
  PutSys();
  if (LastError() != 0) {
    AppendToLog("Jambik: ERROR # " + NumberItem(LastError()) + LogStamp());
  }
  if (door.localMode == 0) PortClose();
  FileCloseAll();
  LogCallEnd();
  EndProgram();
}
