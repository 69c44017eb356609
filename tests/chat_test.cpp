// The sysop's chat (F10): both sides typing, Esc, and the minutes given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/input.h"
#include "state/door_state.h"
#include "tests/support/caller_terminal.h"
#include "tests/support/door_harness.h"
#include "tests/support/sysop_support.h"
#include "tests/support/text.h"

namespace {

class ChatTest : public ::testing::Test {
 protected:
  void Start(int hour, int minute, double second,
             std::vector<std::string> lines = DoorHarness::DoorSysLines()) {
    h.clock.Set(2026, 12, 22, hour, minute, second);
    ASSERT_TRUE(StartDoor(h, lines));
    door.idleTimeoutSeconds = 30000;  // long chats stay clear of the idle limit
    h.port.sent.clear();
  }
  // The door waits for a one-key answer while the script runs.
  bool WaitForKey() {
    return h.Run([] { GetInput(1, 0); });
  }
  std::string Sent() const { return h.port.sent; }
  DoorHarness h;
};

}  // namespace

TEST_F(ChatTest, BothSidesTypeUntilTheSysopsEsc) {
  Start(14, 5, 0);
  h.Caller("b").Sysop(term::kF10).Caller("hello there\r").Sysop("hi\r").Caller("\x1b");
  h.Then([&] { EXPECT_EQ(door.chatActive, 1) << "the caller's ESC ends nothing"; });
  h.Sysop(term::kEsc).Caller("c");
  ASSERT_FALSE(h.Run([] { GetInput(2, 0); }));
  EXPECT_EQ(door.chatActive, 0);
  EXPECT_EQ(door.inputText, "bc") << "the interrupted answer goes on where it was";
  EXPECT_EQ(h.screen().RowText(1), "Sysop CHAT active at 14:05");
  EXPECT_EQ(h.screen().At(1, 1).attr, 15);
  EXPECT_EQ(h.screen().RowText(3), "hello there");
  EXPECT_EQ(h.screen().At(3, 1).attr, 10);
  EXPECT_EQ(h.screen().RowText(4), "hi");
  EXPECT_EQ(h.screen().At(4, 1).attr, 11);
  EXPECT_EQ(h.screen().RowText(7), "Sysop CHAT ended at 14:05");
  EXPECT_NE(Sent().find("\fSysop CHAT active at 14:05\r\n"), std::string::npos);
  EXPECT_NE(Sent().find("Sysop CHAT ended at 14:05\r\n"), std::string::npos);
  // The sysop's typing reached the caller too.
  EXPECT_NE(Sent().find("h" + std::string(1, '\0') + "i" + std::string(1, '\0')),
            std::string::npos);
  // On the caller's terminal, line under line.
  CallerTerminal caller;
  caller.ClearOnFormFeed();
  caller.Feed(Sent());
  EXPECT_EQ(caller.RowText(1), "Sysop CHAT active at 14:05");
  EXPECT_EQ(caller.RowText(2), "hello there");
  EXPECT_EQ(caller.RowText(3), "hi");
}

// An ANSI caller sees the chat where the sysop does: each line at its row,
// and the cursor waiting on the line the typing goes to.
TEST_F(ChatTest, AnAnsiCallerSeesTheSysopsChatScreen) {
  Start(14, 5, 0);
  door.ansiOn = -1;
  std::string atStart;
  h.Sysop(term::kF10).Then([&] {
    CallerTerminal caller;
    caller.Feed(Sent());
    atStart = Differences(caller, h.screen(), 1, 23);
  });
  h.Caller("hello there\r").Sysop("hi\r").Sysop(term::kEsc).Caller("c");
  ASSERT_FALSE(WaitForKey());
  EXPECT_EQ(atStart, "");
  CallerTerminal caller;
  caller.Feed(Sent());
  EXPECT_EQ(Differences(caller, h.screen(), 1, 23), "");
  EXPECT_EQ(caller.RowText(3), "hello there");
  EXPECT_EQ(caller.At(3, 1).fg, 10);
  EXPECT_EQ(caller.RowText(4), "hi");
  EXPECT_EQ(caller.At(4, 1).fg, 11);
}

// A fresh door for every row.
TEST(Chat, MinutesGivenBack) {
  struct Case {
    const char* name;
    int hour, minute;
    double second;
    double seconds;  // the chat's length
    int credit;
    double step = 0;  // the wall clock stepped halfway through
  };
  const Case cases[] = {
      {"twelve minutes", 14, 5, 0, 12 * 60, 12},
      {"within one minute", 14, 5, 10, 40, 0},
      {"into the next minute", 14, 5, 50, 20, 1},
      {"across midnight", 23, 55, 0, 10 * 60, 10},
      // A step of the clock is no chat time, either way.
      {"the clock an hour forward meanwhile", 14, 5, 0, 12 * 60, 12, 3600},
      {"the clock an hour back meanwhile", 14, 5, 0, 12 * 60, 12, -3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness fresh;
    fresh.clock.Set(2026, 12, 22, c.hour, c.minute, c.second);
    ASSERT_TRUE(StartDoor(fresh));
    door.idleTimeoutSeconds = 30000;
    int shownAtEnd = -1;
    fresh.Sysop(term::kF10)
        .Advance(c.seconds / 2)
        .Then([&] { fresh.clock.StepWall(c.step); })
        .Advance(c.seconds / 2)
        .Sysop(term::kEsc)
        .Then([&] { shownAtEnd = std::stoi(CellText(fresh.screen(), 25, 71, 3)); });
    fresh.Caller("x");
    ASSERT_FALSE(fresh.Run([] { GetInput(1, 0); }));
    EXPECT_EQ(door.timeAdjust, -c.credit);
    // The door started with the chat: every minute it took is given back.
    EXPECT_EQ(shownAtEnd, 60);
  }
}

// The sysop's terminal goes away in the middle of a chat: the chat ends as
// the sysop's Esc ends it, the caller told and its minutes given back; a
// terminal lost outside a chat ends nothing.
TEST_F(ChatTest, ALostConsoleEndsItsChatAsEscWould) {
  Start(14, 5, 0);
  h.Sysop(term::kF10).Caller("anyone there?\r").Advance(3 * 60 + 5).Then([&] {
    EXPECT_EQ(door.chatActive, 1);
    h.console.lost = true;
  });
  h.Advance(1).Then([&] {
    EXPECT_EQ(door.chatActive, 0) << "the chat goes on with nobody";
    h.console.lost = true;  // again, with no chat running
  });
  h.Advance(1).Caller("c");
  ASSERT_FALSE(h.Run([] { GetInput(1, 0); }));
  EXPECT_EQ(door.inputText, "c");
  EXPECT_EQ(door.chatActive, 0);
  EXPECT_EQ(door.timeAdjust, -3);
  EXPECT_NE(Sent().find("?" + std::string(1, '\0') + "\r\n\r\n\r\nSysop CHAT ended at 14:08\r\n"),
            std::string::npos)
      << ::testing::PrintToString(Sent());
  EXPECT_EQ(Sent().find("Sysop CHAT active at"), Sent().rfind("Sysop CHAT active at"));
}

TEST_F(ChatTest, F10IsIgnoredDuringAChat) {
  Start(14, 5, 0);
  h.Sysop(term::kF10).Sysop("one\r").Sysop(term::kF10).Sysop("two\r").Sysop(term::kEsc);
  h.Caller("x");
  ASSERT_FALSE(WaitForKey());
  EXPECT_EQ(Occurrences(Sent(), "Sysop CHAT active at"), 1u);
  EXPECT_EQ(Occurrences(Sent(), "Sysop CHAT ended at"), 1u);
  EXPECT_EQ(h.screen().RowText(4), "two");
  EXPECT_EQ(door.inputText, "x");
}

TEST_F(ChatTest, F10RightAfterAChatOpensANewOne) {
  Start(14, 5, 0);
  h.Sysop(term::kF10).Sysop(term::kEsc).Sysop(term::kF10).Then([&] {
    EXPECT_EQ(door.chatActive, 1);
  });
  h.Caller("again\r").Sysop(term::kEsc).Caller("x");
  ASSERT_FALSE(WaitForKey());
  EXPECT_EQ(Occurrences(Sent(), "Sysop CHAT active at"), 2u);
  EXPECT_EQ(h.screen().RowText(3), "again");
  EXPECT_EQ(door.inputText, "x");
}

TEST_F(ChatTest, OtherKeysAndTheTickStayLive) {
  Start(14, 5, 0);
  h.Sysop(term::kF10).Sysop(term::kF5).Sysop(term::kF3).Advance(31).Then([&] {
    EXPECT_EQ(h.shell.runs, 1);
    EXPECT_EQ(door.printerOn, -1);
    EXPECT_EQ(door.chatActive, 1);
  });
  h.Sysop(term::kEsc).Caller("x");
  ASSERT_FALSE(WaitForKey());
  EXPECT_NE(Sent().find("I'm back. Thanks for waiting!"), std::string::npos);
}

TEST_F(ChatTest, ATickEndsTheCallInsideAChat) {
  std::vector<std::string> lines = DoorHarness::DoorSysLines();
  lines[18] = "2";
  Start(14, 0, 0, lines);
  h.Sysop(term::kF10).Sysop("still here\r");
  EXPECT_TRUE(WaitForKey());
  const std::string sent = Sent();
  const size_t chat = sent.find("Sysop CHAT active at 14:00");
  ASSERT_NE(chat, std::string::npos);
  EXPECT_LT(chat, sent.find("WARNING: Time expires in [1] minute ....."));
  EXPECT_LT(chat, sent.find("Sorry, but your time has expired!"));
  EXPECT_NE(sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(sent.find("Sysop CHAT ended"), std::string::npos);
  EXPECT_EQ(door.timeAdjust, 0);
}

// F9 switches F10 with the display, but never opens a second chat inside
// one, and a chat ending with the display off leaves F10 off.
TEST_F(ChatTest, DisplayToggledDuringAChat) {
  Start(14, 5, 0);
  auto noChat = [&] { EXPECT_EQ(door.chatActive, 0); };
  // Display off and on inside a chat, then F10: nothing waits to start later.
  h.Sysop(term::kF10).Sysop(term::kF9).Sysop(term::kF9).Sysop(term::kF10).Sysop(term::kEsc);
  h.Then(noChat);
  // A chat that ends with the display off: F10 stays off until F9.
  h.Sysop(term::kF10).Sysop(term::kF9).Sysop(term::kEsc).Sysop(term::kF10).Then(noChat);
  h.Sysop(term::kF9).Sysop(term::kF10).Then([&] { EXPECT_EQ(door.chatActive, 1); });
  h.Sysop(term::kEsc).Caller("x");
  ASSERT_FALSE(WaitForKey());
  EXPECT_EQ(Occurrences(Sent(), "Sysop CHAT active at"), 3u);
  EXPECT_EQ(Occurrences(Sent(), "Sysop CHAT ended at"), 3u);
}

// A chat that starts while a "Press ENTER" prompt waits: the chat's lines
// end with their line breaks, and the prompt's wish for none is kept for
// the key that answers it afterwards.
TEST_F(ChatTest, APromptsNoLineBreakWaitsForTheChatToEnd) {
  Start(14, 5, 0);
  h.Sysop(term::kF10).Sysop("hi\r").Sysop("x\r").Sysop(term::kEsc).Caller("y");
  door.noNewlineOnce = 1;
  ASSERT_FALSE(WaitForKey());
  EXPECT_EQ(h.screen().RowText(3), "hi");
  EXPECT_EQ(h.screen().RowText(4), "x");
  EXPECT_EQ(door.inputText, "y");
  EXPECT_EQ(door.noNewlineOnce, 0) << "used by the answer after the chat";
  const std::string sent = Sent();
  EXPECT_EQ(sent.substr(sent.rfind('y')).find("\r\n"), std::string::npos)
      << "the answer after the chat still has no line break";
}
