// The top-ten score list and its two bulletins.
#pragma once

// Merges the caller's score into the list and rewrites the list and both
// bulletins. score is not changed. Doors on several nodes share the files:
// each call holds the list's lock file for its whole read-merge-write, and
// every file is replaced in one step, so a crash leaves the old one whole.
void UpdateTopTen(double& score);
// Offers the caller the list and shows the plain bulletin on request.
void ViewTopTen();
