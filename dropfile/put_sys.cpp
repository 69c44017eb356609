/*
 * Writes the drop file back through the writer of the first format whose flag in door is 1; with
 * no flag set it writes nothing, and rings the local bell and shows an error instead.
 */
#include "dropfile/put_sys.h"

#include "dropfile/callinfo_bbs.h"
#include "dropfile/door32_sys.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "platform/error_detail.h"
#include "runtime/console.h"
#include "state/door_state.h"

void PutSys() {
  const ErrorContext context("drop file");
  if (door.pcboardRead == 1) {
    WritePcboardSys();
  } else if (door.callinfoRead == 1) {
    WriteCallinfo();
  } else if (door.dorinfoRead == 1) {
    WriteDorinfo();
  } else if (door.doorSysRead == 1) {
    WriteDoorSys();
  } else if (door.door32Read == 1) {
    WriteDoor32Sys();
  } else {
    LocalBell();
    LocalPrint("Error writing " + door.dropFilePath, true);
  }
}
