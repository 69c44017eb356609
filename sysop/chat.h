// The sysop's chat with the caller (F10), until the sysop presses Esc.
#pragma once

void SysopChat();
