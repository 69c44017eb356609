// The top-ten score list and its two bulletins.
#pragma once

// Merges the caller's score into the list and rewrites the list and both
// bulletins. score is not changed.
void UpdateTopTen(double& score);
// Offers the caller the list and shows the plain bulletin on request.
void ViewTopTen();
