// The whole call played from one script with every byte sent as the door
// writes it and with diff output, to a CP437 and to a UTF-8 caller. The
// caller's terminal is libvterm: at every wait it must show what the
// sysop's rows 1-23 show, cell for cell, and the two output modes must
// leave the caller with the same screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/port.h"
#include "state/door_state.h"
#include "tests/support/caller_terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/scoped_env.h"

namespace {

struct Call {
  std::vector<CallerView> atWaits;    // the caller's screen as each wait began
  std::vector<std::string> mismatch;  // where it differed from the sysop's rows
  size_t waits = 0;                   // waits with the caller on ANSI
  std::string sent;
};

struct Mode {
  const char* name;
  bool diff;
  CallerSet set;
};

// A display-file line of the PC's control glyphs: ANSI art draws with them.
const std::string kControlArt =
    "\x1b[1;31;40m\x03\x03 \x10\x11 \x1e\x1f \x18\x19\x1a\x1b \x01\x02 \x0e\x0f \x7f"
    "\x1b[0;37;40m\r\n";

// A game with every screen: hands, a refused bet, R, I with its two
// pages, H, a chat with lines both ways, a warning that time runs short,
// then Q and the top-ten view. Each step is taken as the door waits, the
// same in every run.
void Script(DoorHarness& h) {
  h.Caller("B").Caller("25");
  h.Caller("b").Caller("5\r").Caller("30");  // 5 is below the least bet
  h.Caller("R");
  h.Caller("I").Caller("\r").Caller("\r");  // the page's pause, then the end's
  h.Caller("H").Caller("\r");
  h.Sysop(term::kF10).Caller("hello sysop\r").Sysop("hi caller, all well?\r").Caller("yes\r");
  h.Sysop(term::kEsc);
  // Seven minutes at the start: a minute more at the menu brings the warning.
  h.Advance(75);
  h.Caller("B").Caller("10");
  h.Caller("Q").Caller("y").Caller("\r");
}

Call PlayCall(const Mode& mode) {
  ScopedEnv charset("ZELKVON_CHARSET", mode.set == CallerSet::kUtf8 ? "utf8" : "cp437");
  DoorHarness h;
  CopyDisplayFiles(h);
  // The instructions take two pages: a page of counted lines, then the
  // bundled screen (which places its own lines), ending in control glyphs.
  std::string inst;
  for (int i = 1; i <= 21; ++i) inst += "\x1b[0;36;40mrule " + std::to_string(i) + "\r\n";
  inst += h.ReadFile("INST.ANS");
  // A CP437 caller gets control bytes as they are, and its terminal obeys
  // them (or not) as it likes; a UTF-8 caller gets their glyphs.
  if (mode.set == CallerSet::kUtf8) inst += kControlArt;
  h.WriteFile("INST.ANS", inst);
  auto lines = DoorHarness::DoorSysLines();
  lines[18] = "7";  // minutes left
  h.PrepareDoorSys(lines);
  h.port.answerCursorQuery = true;
  h.port.utf8Terminal = mode.set == CallerSet::kUtf8;
  Script(h);
  PortDiffOutput(mode.diff);
  Call call;
  CallerTerminal caller(mode.set);
  size_t fed = 0;
  h.waiter.beforeWait = [&] {
    caller.Feed(std::string_view(h.port.sent).substr(fed));
    fed = h.port.sent.size();
    // Before the answer to the ANSI query the caller is a plain one.
    if (door.ansiOn != -1) return;
    ++call.waits;
    call.atWaits.push_back(caller.View());
    const std::string differs = Differences(caller, h.screen(), 1, 23);
    if (!differs.empty()) {
      call.mismatch.push_back("wait " + std::to_string(call.waits) + ":\n" + differs);
    }
  };
  EXPECT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
  call.sent = h.port.sent;
  EXPECT_NE(call.sent.find("Sysop CHAT ended at"), std::string::npos);
  EXPECT_TRUE(h.waiter.script.empty());
  EXPECT_NE(call.sent.find("WARNING: Time expires in"), std::string::npos);
  EXPECT_NE(call.sent.find("Top Ten Scores"), std::string::npos);
  return call;
}

class DiffOutput : public testing::TestWithParam<CallerSet> {};

TEST_P(DiffOutput, TheCallerSeesTheSysopsScreenAtEveryWaitInBothModes) {
  const Call exact = PlayCall({"exact", false, GetParam()});
  const Call diff = PlayCall({"diff", true, GetParam()});
  ASSERT_GT(exact.waits, 30u);
  for (const Call* call : {&exact, &diff}) {
    const char* name = call == &exact ? "exact" : "diff";
    EXPECT_TRUE(call->mismatch.empty())
        << name << ": " << call->mismatch.size() << " waits differ; the first:\n"
        << (call->mismatch.empty() ? "" : call->mismatch.front());
  }
  ASSERT_EQ(exact.atWaits.size(), diff.atWaits.size());
  for (size_t i = 0; i < exact.atWaits.size(); ++i) {
    const std::string differs = Differences(exact.atWaits[i], diff.atWaits[i]);
    ASSERT_TRUE(differs.empty()) << "wait " << i + 1 << ", exact against diff:\n" << differs;
  }
  // The full screens (the opening, R, I, H) are drawn whole in both modes.
  EXPECT_LT(diff.sent.size(), exact.sent.size());
}

INSTANTIATE_TEST_SUITE_P(Charsets, DiffOutput, testing::Values(CallerSet::kCp437, CallerSet::kUtf8),
                         [](const testing::TestParamInfo<CallerSet>& p) {
                           return p.param == CallerSet::kUtf8 ? "Utf8" : "Cp437";
                         });

TEST(DiffOutputPlain, APlainCallerGetsTheExactBytes) {
  const auto play = [](bool diff) {
    DoorHarness h;
    CopyDisplayFiles(h);
    auto lines = DoorHarness::DoorSysLines();
    lines[19] = "NG";
    h.PrepareDoorSys(lines);
    h.port.answerCursorQuery = true;
    for (const char* key : {"B", "25", "b", "5", "\r", "B", "99", "x", "R", "I", "\r", "\r", "\r",
                            "H", "\r", "B", "10", "Q", "n"}) {
      h.Caller(key);
    }
    PortDiffOutput(diff);
    EXPECT_TRUE(h.RunDoor(h.Path("ZELKVON.CFG")));
    return h.port.sent;
  };
  EXPECT_EQ(play(true), play(false));
}

}  // namespace
