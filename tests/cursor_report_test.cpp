/*
 * Feeds the filter that finds cursor reports, Esc [ row ; column R, among the caller's keys.
 * Outside the door's query it holds back a possible start and drops a complete report; while
 * passing, bytes go straight through and reports are noted for TakeReports. Feed appends to out
 * and remembers a half-read report from call to call, even across SetPassing and DiscardHeld.
 */
#include "term/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

// Outside the door's query: a report is removed whole, anything else that
// starts like one goes on as typed.
const Case kDropped[] = {
    {"a report alone", "\x1b[8;1R", ""},
    {"a report between keys",
     "b\x1b[12;80R"
     "5",
     "b5"},
    {"two reports", "\x1b[1;1R\x1b[24;80R", ""},
    {"an arrow key", "\x1b[A", "\x1b[A"},
    {"no column", "\x1b[8;R", "\x1b[8;R"},
    {"no row", "\x1b[;1R", "\x1b[;1R"},
    {"letter inside", "\x1b[8x;1R", "\x1b[8x;1R"},
    {"too many digits", "\x1b[12345;1R", "\x1b[12345;1R"},
    {"an Esc before a report", "\x1b\x1b[3;4R", "\x1b"},
    {"a broken start before a report", "\x1b[9\x1b[3;4Rq", "\x1b[9q"},
    {"R alone is a key", "R", "R"},
    {"Esc then R", "\x1bR", "\x1bR"},
};

TEST(CursorReportFilter, ReportsOutsideTheQueryAreRemovedWhole) {
  for (const Case& c : kDropped) {
    SCOPED_TRACE(c.name);
    // Every split is tried, both ends included, where one of the two calls gets an empty string.
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      SCOPED_TRACE(cut);
      CursorReportFilter f;
      std::string out;
      f.Feed(c.in.substr(0, cut), out);
      f.Feed(c.in.substr(cut), out);
      EXPECT_EQ(out, c.out);
      // Each input ends on a byte that settles it, so a broken start must have been released by
      // now.
      EXPECT_FALSE(f.Holding());
      EXPECT_TRUE(f.TakeReports().empty());
    }
  }
}

TEST(CursorReportFilter, AStartIsHeldUntilTheNextByteSettlesIt) {
  CursorReportFilter f;
  std::string out;
  f.Feed("\x1b[8;", out);
  EXPECT_TRUE(f.Holding());
  EXPECT_EQ(out, "");
  f.Feed("1", out);
  EXPECT_EQ(out, "");
  f.Feed("Rx", out);
  EXPECT_EQ(out, "x");
  EXPECT_FALSE(f.Holding());
}

TEST(CursorReportFilter, DuringTheQueryReportsPassAndAreNoted) {
  CursorReportFilter f;
  f.SetPassing(true);
  std::string out;
  f.Feed("\x1b[8;1", out);
  EXPECT_EQ(out, "\x1b[8;1");  // nothing is held back from the query
  f.Feed("R\x1b[8;2R\x1b[A", out);
  EXPECT_EQ(out, "\x1b[8;1R\x1b[8;2R\x1b[A");
  const std::vector<CursorReport> reports = f.TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].row, 8);
  EXPECT_EQ(reports[0].col, 1);
  EXPECT_EQ(reports[1].col, 2);
  EXPECT_TRUE(f.TakeReports().empty());
}

TEST(CursorReportFilter, AReportCutByTheEndOfTheQueryLosesItsRest) {
  // The slow link: the answer starts inside the window and ends after it.
  CursorReportFilter f;
  f.SetPassing(true);
  std::string out;
  f.Feed("\x1b[2", out);
  f.SetPassing(false);
  // The Esc [2 has already gone out and can't be recalled; what completes Esc [24;1R is still
  // dropped, or it would arrive as typed keys.
  f.Feed("4;1R", out);
  f.Feed("b", out);
  EXPECT_EQ(out, "\x1b[2b");
}

TEST(CursorReportFilter, AReportBegunBeforeADiscardIsStillRecognised) {
  CursorReportFilter f;
  std::string out;
  f.Feed("\x1b[2", out);
  // The held bytes are thrown away but the place in the report is kept, so 4;80R is taken as its
  // end and just the q comes through.
  f.DiscardHeld();
  EXPECT_FALSE(f.Holding());
  f.Feed("4;80Rq", out);
  EXPECT_EQ(out, "q");
}

}  // namespace
