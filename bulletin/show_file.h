// Display files shown page by page, and the two pause prompts.
#pragma once

#include <string>

// Shows a plain or ANSI display file on both screens, pausing every page.
// The blanks around fileName are removed from the caller's own variable.
void ShowFile(std::string& fileName);
// The same for a bulletin of the door directory: only a regular file at
// the name itself is shown, never one through a link.
void ShowBulletinFile(std::string& fileName);
// Waits for one key of the caller or the sysop.
void PressEnter();
// The page-end prompt; leaves the key in door.inputText ("E" stops).
void PressEnterOrExit();
