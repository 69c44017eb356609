#include "bulletin/top_ten.h"

// Placeholder until the score list is kept.
void UpdateTopTen(double&) {}
void ViewTopTen() {}
