/*
 * Compares RoundHalfEven with std::nearbyint and RoundHalfAway with std::round over a list of
 * doubles, then checks that both return NaN for NaN. nearbyint follows the current rounding mode,
 * so the comparison relies on the default, to nearest with halves to even.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "state/convert.h"

// The door's own rounding against the maths library's, halves and signs
// included, up to where every double is whole and past it.
TEST(Rounding, AgreesWithTheMathsLibrary) {
  // For 2.5 the two functions differ, giving 2 and 3. 4503599627370495.5 is 2^52 - 0.5, the last
  // double with a fraction; beyond it every value must come back unchanged.
  const double values[] = {0.0,
                           -0.0,
                           0.4,
                           -0.4,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           2.49999999999999956,
                           3.7,
                           -3.7,
                           32767.5,
                           -32768.5,
                           4503599627370495.5,
                           -4503599627370495.5,
                           4503599627370497.0,
                           1e300,
                           -1e300,
                           std::numeric_limits<double>::infinity()};
  for (const double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(RoundHalfEven(v), std::nearbyint(v));
    // 0.0 and -0.0 compare equal, so the sign is checked separately: -0.4 has to give -0.0.
    EXPECT_EQ(std::signbit(RoundHalfEven(v)), std::signbit(std::nearbyint(v)));
    EXPECT_EQ(RoundHalfAway(v), std::round(v));
    EXPECT_EQ(std::signbit(RoundHalfAway(v)), std::signbit(std::round(v)));
  }
  // NaN is unequal even to itself, so it cannot go through the table's EXPECT_EQ.
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
  EXPECT_TRUE(std::isnan(RoundHalfAway(std::nan(""))));
}
