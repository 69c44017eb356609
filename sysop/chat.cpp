#include "sysop/chat.h"

#include <string>

#include "frame/display.h"
#include "frame/input.h"
#include "runtime/clock.h"
#include "runtime/clock_step.h"
#include "runtime/console.h"
#include "runtime/events.h"
#include "runtime/keyboard.h"
#include "state/convert.h"
#include "state/door_state.h"
#include "status/status.h"
#include "term/pc_colors.h"

namespace {

// One line of the chat, typed by either side.
void ChatLine() {
  GetInput(0, 0);
  LocalLocate(door.curRow, door.curCol);
}

// The closing line, the chat's minutes credited, the interrupted answer back.
void EndChat(const WallReading& start, const std::string& interrupted, int16_t noNewline);

// The sysop's terminal went away: nobody is left to chat with, so the chat
// ends as the sysop's Esc would end it.
void ConsoleGone() { KeyType(PcKey{27, 1, 0}); }

}  // namespace

void SysopChat() {
  // The chat reads through GetInput; the answer the door was waiting for
  // (or had just read) must come back unchanged when the chat is over.
  const std::string interrupted = door.inputText;
  // So must a prompt's wish for no line break: the chat's lines need theirs.
  const int16_t noNewline = door.noNewlineOnce;
  WallReading start{};
  // The opening, the lines until the sysop's Esc, the ending.
  Steps steps;
  steps([&] {
    door.noNewlineOnce = 0;
    NoteActivity();
    KeyTrapEnable(kChatTrap, false);
    ClrScrn();
    Display("Sysop CHAT active at " + ClockHHMM(), pc::kWhite, pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
    start = ReadWallClock();
    door.chatActive = 1;
    ConsoleLostHandler(ConsoleGone);
    ConsoleLostEnable(true);
    // The caller's cursor too: it waits where the chat's typing will appear.
    PlaceCursor(3, 1);
  });
  while (door.inputText != door.esc) steps(ChatLine);
  steps([&] { EndChat(start, interrupted, noNewline); });
}

namespace {

void EndChat(const WallReading& start, const std::string& interrupted, int16_t noNewline) {
  Output(2);
  Display("Sysop CHAT ended at " + ClockHHMM(), pc::kWhite, pc::kBlack, 0, 0, 0, 0, 1, 0, 0);
  ConsoleLostEnable(false);
  // F10 stays off while the local display is off (F9 during the chat).
  if (door.screenOn != 0) KeyTrapEnable(kChatTrap, true);
  NoteActivity();
  // The minutes the chat took, less any step of the clock meanwhile.
  const WallReading end = ReadWallClock();
  int minutes = end.minutes - StepMinutesSince(start.offset, end.offset) - start.minutes;
  minutes = ((minutes % 1440) + 1440) % 1440;
  door.timeAdjust = static_cast<int16_t>(door.timeAdjust - minutes);
  ShowStatus();
  door.chatActive = 0;
  door.inputText = interrupted;
  door.noNewlineOnce = noNewline;
}

}  // namespace
