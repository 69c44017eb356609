// The top-ten score list and its two bulletins.
#pragma once

#include <array>
#include <string>
#include <vector>

struct TopTenEntry {
  double score = 0;
  std::string name;
};
// Entries 1 to 10, best first; element 0 is not used.
using TopTenTable = std::array<TopTenEntry, 11>;

// Merges the caller's score into the list and rewrites the list and both
// bulletins. score is not changed. Doors on several nodes share the files:
// each call holds the list's lock file for its whole read-merge-write, and
// every file is replaced in one step, so a crash leaves the old one whole.
void UpdateTopTen(double& score);
// Offers the caller the list and shows the plain bulletin on request.
void ViewTopTen();

// The sysop's tools, under the same lock as a call.
enum class TopTenState { kAbsent, kDamaged, kRead };
// Reads the list as a call does (a list too short for its eleven lines is
// a run-time error); a list under 10 bytes is damaged and not read.
TopTenState ReadTopTen(TopTenTable& table);
// Ten NO NAME entries at 0; both bulletins rewritten from them.
void ResetTopTen();
// The plain bulletin's 14 lines for a table, updated on `date` (MM-DD-YYYY)
// at `time` (HH:MM). A long name's line holds its score on a second line.
std::vector<std::string> PlainBulletinLines(const TopTenTable& table, const std::string& date,
                                            const std::string& time);
// The colour bulletin's name: B with "G" put before its extension, within
// the eight characters of a DOS name (ZELKVON.BLT gives ZELKVONG.BLT).
std::string ColourBulletinName(const std::string& b);
