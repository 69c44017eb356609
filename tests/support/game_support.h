// Helpers for the game's tests: the door's own display files in the
// harness's directory, the caller's screen painted from the bytes sent to
// it, and a scripted caller that answers each prompt as it comes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "term/screen.h"
#include "tests/support/caller_terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/pty_door.h"

// Copies ZELKVON.ANS, ZELKVON.ASC, INST.ANS and INST.ASC into the door's directory.
void CopyDisplayFiles(const ScratchDir& h);
// The caller's 80x25 terminal (libvterm) after these bytes, read as a door
// screen. A form feed clears it, as a plain caller's terminal takes it.
Screen PaintCallerScreen(std::string_view bytes, CallerSet set = CallerSet::kCp437);
// The text of a row from column `col`, `length` characters.
std::string TextAt(const Screen& screen, int row, int col, int length);

// What the door waits for, judged by the last prompt it sent the caller.
enum class Prompt { kMenu, kWager, kTopTenOffer, kPressEnter, kOther };
Prompt LastPrompt(const std::string& sent);

// A caller who answers every wait of the door: `answer` gets the prompt
// and returns the bytes to type ("" types nothing). It stays in the script
// until the door ends.
void Answer(DoorHarness& h, std::function<std::string(Prompt)> answer);

// A caller on a real line of the built door (a telnet client in character
// mode, say): waits for the menu, bets 10 on one hand with single keys and
// no Enter, quits and declines the list. "" when every step came, else what
// the caller waited for in vain and what the screen showed.
std::string PlayAHandAndQuit(PtyDoor& run);
