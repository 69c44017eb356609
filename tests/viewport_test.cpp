#include "term/viewport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "term/console_view.h"
#include "tests/support/term_model.h"

namespace {

// Rows 1-23 say which row they are; the status rows are grey like the door's.
Screen Numbered(int cursorRow, int cursorCol = 5) {
  Screen s;
  for (int r = 1; r <= 23; ++r) {
    s.Locate(r, 1);
    s.Print("text row " + std::to_string(r) + " " +
            std::string(60, 'a' + static_cast<char>(r % 26)));
  }
  s.SetWindow(1, 25);
  s.SetColors(0, 7);
  s.Locate(24, 1);
  s.Print("status 24" + std::string(71, '.'));
  s.Locate(25, 1);
  s.Print("status 25" + std::string(70, ':') + "!");
  s.SetWindow(1, 23);
  s.SetColors(7, 0);
  s.SetCursorRaw(cursorRow, cursorCol, false);  // rows 24 and 25 too, as while they are drawn
  return s;
}

// Every cell of the terminal is the screen cell the layout puts there; the
// parts of a large terminal past 80x25 stay blank.
void ExpectShows(const TermModel& term, const Screen& s, const std::vector<int>& rowSource) {
  ASSERT_TRUE(term.faults().empty()) << term.faults().front();
  for (int r = 1; r <= term.rows(); ++r) {
    for (int c = 1; c <= term.cols(); ++c) {
      const bool inside = r <= static_cast<int>(rowSource.size()) && c <= Screen::kCols;
      const Cell want = inside ? s.At(rowSource[r - 1], c) : Cell{};
      ASSERT_EQ(term.At(r, c), want) << "terminal row " << r << " col " << c;
    }
  }
}

std::vector<int> Rows(int first, int last, std::vector<int> then = {}) {
  std::vector<int> rows;
  for (int r = first; r <= last; ++r) rows.push_back(r);
  rows.insert(rows.end(), then.begin(), then.end());
  return rows;
}

struct SizeCase {
  const char* name;
  TermSize size;
  int cursorRow;
  int cursorCol;
  std::vector<int> rowSource;  // the screen row each terminal row shows
  int termCursorRow;
  int termCursorCol;
  bool cursorVisible;
};

class ViewportSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ViewportSizes, LaysTheScreenOutForTheTerminal) {
  const SizeCase& c = GetParam();
  const Screen s = Numbered(c.cursorRow, c.cursorCol);
  Viewport viewport;
  const Frame frame = viewport.Map(s, c.size);
  TermModel term(c.size.rows, c.size.cols);
  term.Resize(c.size.rows, c.size.cols);  // garbage everywhere: the first draw clears
  term.Feed(RenderFrame(nullptr, frame));
  ExpectShows(term, s, c.rowSource);
  EXPECT_EQ(term.row(), c.termCursorRow);
  EXPECT_EQ(term.col(), c.termCursorCol);
  EXPECT_EQ(term.visible(), c.cursorVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewportSizes,
    ::testing::Values(
        SizeCase{"Standard80x25", {25, 80}, 12, 7, Rows(1, 25), 12, 7, true},
        // The most common default: row 23 of text gives way, the status rows stay.
        SizeCase{"Short80x24CursorLow", {24, 80}, 23, 1, Rows(2, 23, {24, 25}), 22, 1, true},
        SizeCase{"Short80x24CursorHigh", {24, 80}, 1, 1, Rows(1, 22, {24, 25}), 1, 1, true},
        SizeCase{"Large100x30", {30, 100}, 5, 80, Rows(1, 25), 5, 80, true},
        // Columns past 60 are cut; a cursor out there stands at the last column.
        SizeCase{"Small60x20", {20, 60}, 10, 70, Rows(1, 18, {24, 25}), 10, 60, true},
        SizeCase{"Small60x20CursorAtBottom", {20, 60}, 23, 3, Rows(6, 23, {24, 25}), 18, 3, true},
        // Only the status rows fit: the caller's line is out of view, and so is the cursor.
        SizeCase{"TwoRows", {2, 80}, 9, 1, {24, 25}, 2, 1, false},
        SizeCase{"OneRow", {1, 40}, 9, 1, {25}, 1, 1, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The text rows follow the cursor only as far as they must, so the view
// does not jump about while the caller types on one line.
TEST(Viewport, TextRowsScrollOnlyToKeepTheCursorInView) {
  struct Step {
    int cursorRow;
    int top;
  };
  // 20 rows: 18 text rows in view.
  const Step steps[] = {{1, 1},
                        {18, 1},
                        {19, 2},
                        {23, 6},
                        {10, 6},
                        {6, 6},
                        {5, 5},
                        {1, 1},
                        // A cursor on a status row (while they are drawn) moves nothing.
                        {24, 1},
                        {25, 1}};
  Viewport viewport;
  for (const Step& step : steps) {
    SCOPED_TRACE("cursor row " + std::to_string(step.cursorRow));
    const Frame frame = viewport.Map(Numbered(step.cursorRow), TermSize{20, 80});
    EXPECT_EQ(viewport.Top(), step.top);
    EXPECT_TRUE(frame.RowText(1).starts_with("text row " + std::to_string(step.top) + " "))
        << frame.RowText(1);
    EXPECT_EQ(frame.RowText(19).substr(0, 9), "status 24");
  }
}

// Updates of a screen that keeps changing, at several sizes with resizes
// between them: the terminal always ends up showing exactly the layout.
TEST(ConsoleView, UpdatesAndResizesKeepTheTerminalExact) {
  std::mt19937 random(11);
  const TermSize sizes[] = {{25, 80}, {24, 80}, {30, 100}, {20, 60}, {24, 80}, {25, 80}};
  ConsoleView view;
  TermModel term(25, 80);
  Screen s = Numbered(1);
  for (const TermSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
    view.SetSize(size);
    term.Resize(size.rows, size.cols);
    for (int round = 0; round < 40; ++round) {
      // The caller's output moves down the screen and scrolls; a cell here
      // and there changes colour.
      s.SetColors(static_cast<int>(random() % 16), static_cast<int>(random() % 8));
      s.Print(std::string(1 + random() % 30, static_cast<char>('A' + random() % 26)));
      if (random() % 4 == 0) s.NewLine();
      if (random() % 10 == 0)
        s.Locate(static_cast<int>(1 + random() % 23), static_cast<int>(1 + random() % 80));
      term.Feed(view.Draw(s));
      const Frame& shown = view.Shown();
      ASSERT_TRUE(term.faults().empty()) << term.faults().front();
      for (int r = 1; r <= shown.rows; ++r) {
        for (int c = 1; c <= shown.cols; ++c) {
          ASSERT_EQ(term.At(r, c), shown.At(r, c)) << "row " << r << " col " << c;
        }
      }
      // The cursor's row is always in view with the status rows below it.
      ASSERT_EQ(shown.RowText(shown.rows - 1).substr(0, 9), "status 24");
      ASSERT_EQ(shown.At(shown.cursorRow, 1), s.At(s.Row(), 1));
      ASSERT_EQ(term.row(), shown.cursorRow);
    }
  }
}

TEST(ConsoleView, RedrawAfterInvalidateDrawsEveryCellAgain) {
  ConsoleView view;
  view.SetSize({24, 80});
  const Screen s = Numbered(23);
  TermModel term(24, 80);
  term.Feed(view.Draw(s));
  EXPECT_EQ(view.Draw(s), "") << "nothing changed, nothing sent";
  term.Resize(24, 80);  // whatever scribbled over the terminal
  view.Invalidate();
  term.Feed(view.Draw(s));
  ExpectShows(term, s, Rows(2, 23, {24, 25}));
}

TEST(ConsoleView, BellsRingOncePerBellAndABurstOnlyAFewTimes) {
  ConsoleView view;
  Screen s;
  TermModel term(25, 80);
  term.Feed(view.Draw(s));
  s.Bell();
  term.Feed(view.Draw(s));
  EXPECT_EQ(term.bells(), 1);
  term.Feed(view.Draw(s));
  EXPECT_EQ(term.bells(), 1);
  for (int i = 0; i < 10; ++i) s.Bell();
  term.Feed(view.Draw(s));
  EXPECT_EQ(term.bells(), 4);
}

TEST(ConsoleInputBytes, ControlKeysTheConsoleKeeps) {
  struct Case {
    const char* name;
    std::string bytes;
    bool detachKey;
    std::vector<PcKey> keys;
    bool redraw;
    bool detach;
  };
  const PcKey a{'a', 0, 0};
  const PcKey b{'b', 0, 0};
  const PcKey up{0, scan::kUp, 0};
  const Case cases[] = {
      {"plain keys", "ab", true, {a, b}, false, false},
      {"ctrl-l redraws and is not a key",
       "a\x0c"
       "b",
       true,
       {a, b},
       true,
       false},
      {"ctrl-l between escape sequences", "\x1b[A\x0c\x1b[A", true, {up, up}, true, false},
      {"ctrl-] detaches; what follows is not taken",
       "a\x1d"
       "b",
       true,
       {a},
       false,
       true},
      {"ctrl-] on the door's own terminal is a key",
       "a\x1d",
       false,
       {a, PcKey{0x1d, 0, 0}},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<PcKey> keys;
    const ConsoleInput input = TakeConsoleBytes(c.bytes, c.detachKey, decoder, keys);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(input.redraw, c.redraw);
    EXPECT_EQ(input.detach, c.detach);
  }
}

}  // namespace
