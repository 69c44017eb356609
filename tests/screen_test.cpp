/*
 * Drives one Screen at a time through its cursor, window and print calls, then reads rows, cells
 * and cursor back to check wrapping, scrolling, clamping and control bytes.
 */
#include "term/screen.h"

#include <gtest/gtest.h>

TEST(Screen, FullLastRowDoesNotScroll) {
  Screen s;
  s.Locate(25, 1);
  s.Print(std::string(80, 'x'));
  EXPECT_EQ(s.RowText(24), "");
  EXPECT_EQ(s.RowText(25), std::string(80, 'x'));
  EXPECT_TRUE(s.WrapPending());
}

TEST(Screen, PrintingPastWindowBottomScrollsOnlyTheWindow) {
  Screen s;
  s.Locate(24, 1);
  s.Print("status");
  s.SetWindow(1, 23);
  s.Locate(1, 1);
  s.Print("top");
  s.Locate(23, 1);
  s.Print("bottom");
  s.NewLine();
  EXPECT_EQ(s.RowText(22), "bottom");
  EXPECT_EQ(s.RowText(23), "");
  EXPECT_EQ(s.RowText(24), "status");
  EXPECT_EQ(s.Row(), 23);
}

TEST(Screen, LocateOutsideWindowStaysInside) {
  Screen s;
  s.SetWindow(1, 23);
  s.Locate(24, 90);
  EXPECT_EQ(s.Row(), 23);
  EXPECT_EQ(s.Col(), 80);
}

TEST(Screen, ColoursAndControlBytes) {
  Screen s;
  // Foreground 28 is 12 plus 16 for blink, so the attribute is 0x9C; 0x1D steps back, letting "c"
  // overwrite "b".
  s.SetColors(12 + 16, 1);
  s.Print(
      "a\x07"
      "b\x1d"
      "c");
  EXPECT_EQ(s.At(1, 1).attr, 0x80 | 0x10 | 12);
  EXPECT_EQ(s.At(1, 2).ch, 'c');
  EXPECT_EQ(s.Bells(), 1);
}
