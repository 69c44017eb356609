// The door in-process with a sysop's terminal of some size: the status rows
// the door draws stay on the terminal's last two rows and the caller's
// current line stays in view while a chat scrolls, across resizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/input.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "term/console_view.h"
#include "tests/support/door_harness.h"
#include "tests/support/sysop_support.h"
#include "tests/support/term_model.h"

namespace {

// The sysop's terminal as the door's own console draws it: keys from the
// harness's scripted keyboard, the screen through a view of its size.
class SizedTerminal : public Console {
 public:
  SizedTerminal(FakeConsole& keys, int rows, int cols) : term(rows, cols), keys_(keys) {
    view.SetSize({rows, cols});
  }
  void PollKeys(std::vector<PcKey>& out) override { keys_.PollKeys(out); }
  void Refresh(const Screen& screen) override { term.Feed(view.Draw(screen)); }
  void Suspend() override {}
  void Resume() override {}
  void Detach() override {}
  void Resize(int rows, int cols) {
    view.SetSize({rows, cols});
    term.Resize(rows, cols);
  }

  ConsoleView view;
  TermModel term;

 private:
  FakeConsole& keys_;
};

std::string Cut(const std::string& text, int cols) {
  std::string cut = text.substr(0, static_cast<size_t>(cols));
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

std::string Dump(const TermModel& term) {
  std::string text;
  for (int r = 1; r <= term.rows(); ++r) text += term.RowText(r) + "\n";
  return text;
}

TEST(ConsoleSizes, StatusRowsAndTheCallersLineStayInViewThroughResizesInAChat) {
  DoorHarness h;
  SizedTerminal sysop(h.console, 25, 80);
  InstallHost({&h.clock, &h.port, &sysop, &h.shell, &h.waiter});
  ASSERT_TRUE(StartDoor(h));

  struct Size {
    int rows;
    int cols;
  };
  const Size sizes[] = {{25, 80}, {24, 80}, {20, 60}, {30, 100}, {24, 80}};
  std::vector<std::string> failures;
  // Each check: the terminal is what the screen shows at that size.
  const auto check = [&](const std::string& when) {
    RefreshConsole();
    const Screen& screen = LocalScreen();
    const TermModel& term = sysop.term;
    const int shown = std::min(term.rows(), 25);
    const int cols = std::min(term.cols(), 80);
    const auto fail = [&](const std::string& what) {
      failures.push_back(when + " at " + std::to_string(term.cols()) + "x" +
                         std::to_string(term.rows()) + ": " + what + "\n" + Dump(term));
    };
    if (!term.faults().empty()) fail(term.faults().front());
    if (term.RowText(shown - 1) != Cut(screen.RowText(24), cols)) fail("status row 24");
    if (term.RowText(shown) != Cut(screen.RowText(25), cols)) fail("status row 25");
    if (term.row() < 1 || term.row() > shown - 2 ||
        term.RowText(term.row()) != Cut(screen.RowText(screen.Row()), cols)) {
      fail("the caller's line (row " + std::to_string(screen.Row()) + ")");
    }
    for (int r = 1; r <= term.rows(); ++r) {
      for (int c = 1; c <= term.cols(); ++c) {
        if (term.At(r, c) == Cell{'#', 0x4E}) return fail("a cell never drawn");
      }
    }
  };

  h.Sysop(term::kF10);
  int line = 0;
  for (const Size size : sizes) {
    // A resize in the middle of the chat, then lines enough to scroll it.
    h.Then([&, size] {
      sysop.Resize(size.rows, size.cols);
      check("just after the resize");
    });
    for (int i = 0; i < 12; ++i) {
      h.Caller("caller line " + std::to_string(++line) + "\r");
      h.Then([&, line] { check("after line " + std::to_string(line)); });
    }
  }
  h.Sysop(term::kEsc).Sysop("\r");
  h.Run([] { GetInput(0, 0); });
  EXPECT_GE(line, 60);
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first:\n" << failures.front();
}

}  // namespace
