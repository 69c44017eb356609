// Cursor-position reports (ESC [ row ; column R) in what the caller sends.
// Outside the door's own query they are no one's keys: they are taken out
// whole. During a query they pass on as they came, and are noted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CursorReport {
  int row = 0;
  int col = 0;
};

class CursorReportFilter {
 public:
  // Appends what is not a report. Outside a query the start of what may
  // still become a report is held back until a later byte settles it.
  void Feed(std::string_view bytes, std::string& out);
  // True: reports pass and are noted (the query window); false: dropped.
  void SetPassing(bool passing);
  // Drops held bytes; a report already begun is still recognised when
  // the rest of it arrives.
  void DiscardHeld() { held_.clear(); }
  bool Holding() const { return !held_.empty(); }
  // The reports noted while passing, oldest first; the list is emptied.
  std::vector<CursorReport> TakeReports();

 private:
  enum class State { kText, kEsc, kBracket, kRow, kCol };
  void Step(char c, std::string& out);

  State state_ = State::kText;
  bool passing_ = false;
  int row_ = 0;
  int col_ = 0;
  int digits_ = 0;
  std::string held_;
  std::vector<CursorReport> reports_;
};
