// The sysop's tools for the top-ten list of the door directory the program
// runs in: print it as the plain bulletin shows it, or empty it. Both take
// the list's lock as a call does, so they never meet a half-made list.
#pragma once

#include <string>
#include <vector>

// The list in the plain bulletin's layout, the second line saying when the
// list was last written. 0, or 1 with `problem` said.
int PrintScores(std::vector<std::string>& lines, std::string& problem);
// Ten NO NAME entries at 0 and both bulletins rewritten; `lines` says so.
int ResetScores(std::vector<std::string>& lines, std::string& problem);
