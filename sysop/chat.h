// The sysop's chat with the caller (F10), until the sysop presses Esc.
#pragma once

#include "runtime/keyboard.h"

// The chat's key trap (F10), held off while a chat runs.
inline constexpr int kChatTrap = FunctionKeyTrap(10);

void SysopChat();
