// The whole call played twice from one script, once with every byte sent
// as the door writes it and once with diff output: whenever the door
// waits, the caller's screen must be the same, cell for cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/port.h"
#include "term/terminal_model.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"

namespace {

struct Call {
  std::vector<Screen> atWaits;  // the caller's screen as each wait began
  std::string sent;
};

// Hands, a refused bet, the three menu screens, a quit and the top-ten
// offer; the keys go in as the door waits, the same in both runs.
const std::vector<std::string> kKeys = {"B",  "25", "b",  "5", "\r", "B", "99", "x", "R", "I",
                                        "\r", "\r", "\r", "H", "\r", "B", "10", "Q", "n"};

Call PlayCall(bool diff, bool graphics = true) {
  DoorHarness h;
  CopyDisplayFiles(h);
  auto lines = DoorHarness::DoorSysLines();
  if (!graphics) lines[19] = "NG";
  h.PrepareDoorSys(lines);
  h.port.answerCursorQuery = true;
  for (const std::string& key : kKeys) h.Caller(key);
  PortDiffOutput(diff);
  Call call;
  TerminalModel caller;
  size_t painted = 0;
  h.waiter.beforeWait = [&] {
    caller.Write(std::string_view(h.port.sent).substr(painted));
    painted = h.port.sent.size();
    call.atWaits.push_back(caller.View());
  };
  EXPECT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  call.sent = h.port.sent;
  return call;
}

}  // namespace

TEST(DiffOutput, TheCallerSeesTheExactScreenAtEveryWaitForFewerBytes) {
  const Call exact = PlayCall(false);
  const Call diff = PlayCall(true);
  ASSERT_EQ(exact.atWaits.size(), diff.atWaits.size());
  ASSERT_GT(exact.atWaits.size(), 20u);
  for (size_t i = 0; i < exact.atWaits.size(); ++i) {
    const Screen& a = exact.atWaits[i];
    const Screen& b = diff.atWaits[i];
    for (int r = 1; r <= Screen::kRows; ++r) {
      ASSERT_EQ(a.RowText(r), b.RowText(r)) << "wait " << i << ", row " << r;
      for (int c = 1; c <= Screen::kCols; ++c) {
        ASSERT_EQ(a.At(r, c).attr, b.At(r, c).attr) << "wait " << i << ", cell " << r << "," << c;
      }
    }
    ASSERT_EQ(a.Row(), b.Row()) << "wait " << i;
    ASSERT_EQ(a.Col(), b.Col()) << "wait " << i;
    ASSERT_EQ(a.Bells(), b.Bells()) << "wait " << i;
  }
  // The full screens (the opening, R, I, H) are drawn whole in both modes.
  EXPECT_LT(diff.sent.size(), exact.sent.size());
}

TEST(DiffOutput, APlainCallerGetsTheExactBytes) {
  EXPECT_EQ(PlayCall(true, false).sent, PlayCall(false, false).sent);
}
