#include "frame/input.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/display.h"
#include "frame/exit_door.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "runtime/port.h"
#include "runtime/waits.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "status/status.h"
#include "term/keys.h"
#include "term/pc_colors.h"

namespace {

constexpr int kCallerEcho = pc::kLightGreen;
constexpr int kSysopEcho = pc::kLightCyan;
constexpr int kWrapColumn = 79;
// A wait ends this far past a deadline, so the strict "more than" tests
// of the clock are true when it wakes.
constexpr double kPastDeadline = 0.02;

// Idleness and an answer's time limit count seconds that really passed,
// on the monotonic clock: the wall clock may be stepped meanwhile.
double SecondsSince(double since) { return MonotonicSeconds() - since; }

bool ReopenWindows() { return door.localMode == 0 || door.connectSpeed != "LOCAL"; }

bool InReopenWindow(double idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

// Inside a window the port is reopened once a second (door.reopenedAt);
// the door waits for input in between instead of sleeping, so a key is
// never held up.
constexpr double kReopenEvery = 1;

bool ReopenDue(double idle) {
  const double at = door.reopenedAt;
  if (at >= 0 && idle >= at && idle < at + kReopenEvery) return false;
  return InReopenWindow(idle);
}

// Seconds from `idle` until the next reopen may fall due.
double SecondsToNextReopen(double idle) {
  if (InReopenWindow(idle)) return std::max(0.0, door.reopenedAt + kReopenEvery - idle);
  if (idle < 50) return 50 - idle;
  if (idle < 110) return 110 - idle;
  return 1e9;  // past the last window
}

// Ends the answer with a line break, unless the prompt asked for none once.
void Finish() {
  if (door.noNewlineOnce == 1) {
    door.noNewlineOnce = 0;
    return;
  }
  Output(1);
}

void Backspace() {
  if (door.inputText.empty()) return;
  if (door.screenOn == -1) LocalPrint("\x1d \x1d", false);
  CallerWrite("\b \b");
  door.inputText.pop_back();
  door.curCol = static_cast<int16_t>(door.curCol - 1);
}

// Echoes and appends one character; true when the answer is complete.
bool AddCharacter(char c, int colour, int maxLen) {
  NoteActivity();
  Display(std::string(1, c), colour, pc::kBlack, 0, 0, 0, 0, 0, 0, 0);
  door.inputText.push_back(c);
  if (door.curCol >= kWrapColumn) {
    const size_t blank = door.inputText.rfind(' ');
    if (blank != std::string::npos) {
      // The last word moves to the next line and the answer ends there.
      const std::string word = door.inputText.substr(blank + 1);
      door.curCol = static_cast<int16_t>(door.curCol - static_cast<int>(word.size()));
      Display(std::string(word.size(), ' '), colour, pc::kBlack, 0, 0, 0, 0, 0, 0, 0);
      Output(1);
      Display(word, colour, pc::kBlack, 0, 0, door.curRow, door.curCol, 0, 0, 0);
      return true;
    }
  }
  if (maxLen > 0 && static_cast<int>(door.inputText.size()) >= maxLen) {
    Finish();
    return true;
  }
  return false;
}

// The sysop's adjustments stop at the 16-bit limits instead of wrapping.
int16_t Clamp16(int value) {
  return static_cast<int16_t>(
      std::clamp(value, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX)));
}

bool Printable(unsigned char c) { return c >= 31 && c <= 127; }

bool HandleCallerByte(int byte, int maxLen) {
  // Most terminals send DEL for the Backspace key.
  if (byte == 8 || byte == 127) {
    Backspace();
    return false;
  }
  if (byte == 13) {
    Finish();
    return true;
  }
  if (Printable(static_cast<unsigned char>(byte))) {
    return AddCharacter(static_cast<char>(byte), kCallerEcho, maxLen);
  }
  return false;
}

bool HandleSysopKey(const std::string& key, int maxLen) {
  if (key == door.keyUp) {
    // Never past what the 16-bit time left can hold: it would wrap to none.
    const int most = door.minutesLeft - door.elapsedMinutes - INT16_MAX;
    door.timeAdjust = Clamp16(std::max(door.timeAdjust - 5, most));
    ShowStatus();
  } else if (key == door.keyDown) {
    door.timeAdjust = Clamp16(door.timeAdjust + 5);
    ShowStatus();
  } else if (key == door.keyLeft) {
    door.securityLevel = Clamp16(door.securityLevel - 1);
    ShowStatus();
  } else if (key == door.keyRight) {
    door.securityLevel = Clamp16(door.securityLevel + 1);
    ShowStatus();
  } else if (key == door.esc) {
    if (door.chatActive == 1) {
      door.inputText = door.esc;
      return true;
    }
  } else if (key == PcKey{0, scan::kHome}.Code()) {
    ToggleHelp();
  } else if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    if (c == 8) {
      Backspace();
    } else if (c == 13) {
      Finish();
      return true;
    } else if (Printable(c)) {
      return AddCharacter(key[0], kSysopEcho, maxLen);
    }
  }
  return false;
}

// Sleeps until the next thing that can happen by the clock, or until a
// byte or a key arrives. The first sleep of an answer lets the platform
// give back what drawing the prompt freed.
void WaitForNextThing(double start, int timeLimit, bool& settled) {
  // The keyboard first: a trapped key it takes in becomes a waiting event,
  // and sleeping then would leave that event unserved until the next tick.
  if (KeyPending() || PortInputPending() || EventPending()) return;
  const double idle = SecondsSince(door.lastActivityMonotonic);
  double wait = std::min(SecondsUntilTimer(), door.idleTimeoutSeconds - idle);
  if (ReopenWindows()) wait = std::min(wait, SecondsToNextReopen(idle));
  if (timeLimit != 0) wait = std::min(wait, std::abs(timeLimit) - SecondsSince(start));
  if (!settled) {
    SettleBeforeAnswer();
    settled = true;
  }
  WaitForInput(std::max(0.0, wait) + kPastDeadline);
}

// One turn of the input loop: the line, the idle time, what arrived, the
// answer's time limit; true when the answer is complete.
bool InputTurn(int maxLen, int timeLimit, double start, bool& settled) {
  if (door.localMode == 0 && PortCarrierLost() == 1) CarrierLost();
  CheckKeyboardTimeout(door.lastActivityMonotonic);
  bool arrived = false;
  if (door.localMode == 0 && PortInputPending()) {
    arrived = true;
    if (HandleCallerByte(PortRead(), maxLen)) return true;
  }
  const std::string key = KeyRead();
  if (!key.empty()) {
    arrived = true;
    NoteActivity();
    if (HandleSysopKey(key, maxLen)) return true;
  }
  if (timeLimit != 0 && SecondsSince(start) > std::abs(timeLimit)) {
    door.inputText = "-1";
    return true;
  }
  if (!arrived) WaitForNextThing(start, timeLimit, settled);
  return false;
}

}  // namespace

void NoteActivity() {
  door.lastActivityTimer = TimerSeconds();
  door.lastActivityMonotonic = MonotonicSeconds();
}

void GetInput(int maxLen, int timeLimit) {
  double start = 0;
  // The start, then one step a turn of the loop: events run before each turn.
  Steps steps;
  steps([&] {
    door.inputText.clear();
    NoteActivity();
    start = door.lastActivityMonotonic;
    door.reopenedAt = -1;
  });
  bool done = false;
  bool settled = false;
  while (!done) steps([&] { done = InputTurn(maxLen, timeLimit, start, settled); });
}

int WaitingAnswerKey() {
  if (door.localMode != 0) return 0;
  for (const char c : PortWaitingBytes()) {
    const auto byte = static_cast<unsigned char>(c);
    // A backspace on the empty answer does nothing.
    if (byte == 13 || (Printable(byte) && byte != 127)) return byte;
  }
  return 0;
}

void CheckKeyboardTimeout(double since) {
  const double idle = SecondsSince(since);
  if (door.idleTimeoutSeconds < 60) door.idleTimeoutSeconds = 300;
  const int limit = door.idleTimeoutSeconds;
  if (idle > limit) {
    // Whole minutes, then the rest in hundredths of a minute.
    const int minutes = limit / 60;
    const int hundredths = limit % 60 * 100 / 60;
    Output(2);
    Display("Keyboard timeout after" + NumText(minutes) + "." + std::to_string(hundredths) +
                " minutes . . .",
            pc::kLightRed, pc::kBlack, 0, 1, 0, 0, 1, 1, 0);
    Delay(3);
    door.callEnding = "the keyboard was idle";
    ExitDoor("Y");
  }
  if (ReopenWindows() && ReopenDue(idle)) {
    door.reopenedAt = idle;
    CarrierEnable(false);
    PortClose();
    PortOpen(door.comPort, 8, 0, 0, 2);
    if (PortCarrierLost() == 1) CarrierLost();
    CarrierHandler(CarrierLost);
    CarrierEnable(true);
    door.localMode = 0;
  }
}

void CarrierLost() {
  if (door.screenOn == -1) {
    ClrScrn();
    LocalColor(pc::kLightRed, pc::kBlack);
    LocalLocate(10, 20);
    LocalPrint("Carrier lost ...", false);
    LocalColor(pc::kLightCyan, pc::kBlack);
    LocalPrint(" Loading ", false);
    LocalPrint(door.bbsName, true);
  }
  door.callEnding = "the carrier was lost";
  ExitDoor("N");
}

void Delay(int seconds) {
  WaitSeconds(seconds);
  EventPoint();
}
