// Reading what the caller and the sysop type: one loop over the line and
// the local keyboard, with echo, word wrap, the sysop's arrow keys, the
// idle time-out and carrier loss.
#pragma once

// Reads an answer into door.inputText. maxLen > 0 ends it at that length;
// timeLimit != 0 ends it after that many seconds with "-1". During a chat
// the sysop's Esc ends it with a lone ESC.
void GetInput(int maxLen, int timeLimit);
// The caller's first key already received that would end a one-key answer
// (Enter or a character; bytes the answer ignores are passed over), 0 when
// none waits. It stays waiting.
int WaitingAnswerKey();
// The caller or the sysop did something now: lastActivityTimer and its
// monotonic twin.
void NoteActivity();
// Ends the door when the keyboard has been idle too long since `since` (a
// monotonic reading); reopens an idle remote caller's port in the 50 and
// 110 second windows.
void CheckKeyboardTimeout(double since);
// Shows the loss locally and ends the door. Never returns.
[[noreturn]] void CarrierLost();
void Delay(int seconds);
