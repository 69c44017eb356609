/*
 * Drives Screen directly through its own calls, with no escape codes or caller involved, and reads
 * the result back from rows, cursor, attributes, bell count and version. Each test starts from a
 * fresh Screen, so none depends on another.
 */
#include "term/screen.h"

#include <gtest/gtest.h>

#include <functional>

TEST(Screen, FullLastRowDoesNotScroll) {
  Screen s;
  s.Locate(25, 1);
  // The 80th character lands in column 80 and the wrap waits for one more. An early scroll would
  // show this text on row 24.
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
  // Row 23 is the window's last, so the line break moves "bottom" up to row 22, while row 24 lies
  // outside and stays.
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
  // Adding 16 to the foreground asks for blink: 0x80 | 0x10 | 12 is 0x9C.
  s.SetColors(12 + 16, 1);
  s.Print(
      "a\x07"
      "b\x1d"
      "c");
  // The bell takes no cell and 0x1d steps left, so "c" replaces "b" in column 2.
  EXPECT_EQ(s.At(1, 1).attr, 0x80 | 0x10 | 12);
  EXPECT_EQ(s.At(1, 2).ch, 'c');
  EXPECT_EQ(s.Bells(), 1);
}

// A view redraws by the version alone, so every visible change must give a
// new one, a copy must keep it, and a colour set for later must not.
TEST(Screen, EveryVisibleChangeGivesANewVersionAndACopyKeepsIt) {
  Screen s;
  uint64_t seen = s.Version();
  const auto changes = [&](const char* what, const std::function<void()>& change) {
    change();
    EXPECT_NE(s.Version(), seen) << what;
    seen = s.Version();
  };
  changes("print", [&] { s.Print("x"); });
  changes("locate", [&] { s.Locate(5, 5); });
  changes("cursor hidden", [&] { s.ShowCursor(false); });
  changes("bell", [&] { s.Bell(); });
  changes("cell put", [&] { s.Put(1, 1, Cell{'y', 0x1f}); });
  changes("cursor left", [&] { s.Print("\x1d"); });
  changes("new line", [&] { s.NewLine(); });
  changes("scroll", [&] { s.ScrollUp(); });
  changes("clear", [&] { s.ClearWindow(); });
  changes("raw cursor", [&] { s.SetCursorRaw(3, 3, true); });
  s.SetColors(14, 1);
  s.ShowCursor(false);  // as it was
  EXPECT_EQ(s.Version(), seen);
  const Screen copy = s;
  EXPECT_EQ(copy.Version(), s.Version());
  Screen other;
  other.Print("x");
  EXPECT_NE(other.Version(), s.Version());
}
