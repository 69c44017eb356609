// The sysop's two status rows (24 and 25) of the local screen: the caller
// and the call, or the list of sysop keys with the three toggles.
#pragma once

// Recomputes the caller's time and, while the local display is on, redraws
// the status rows. Leaves the text window at rows 1-23.
void ShowStatus();
// Switches between the status rows and the help rows.
void ToggleHelp();
