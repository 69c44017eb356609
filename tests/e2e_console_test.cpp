// The built door with the caller on its standard input and output (no
// terminal of its own), and the sysop attaching from another terminal with
// `zelkvon --console`; and a door on a terminal smaller than 80x25.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/console_socket.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_console.h"
#include "tests/support/pty_door.h"
#include "tests/support/socket_place.h"
#include "tests/support/term_model.h"
#include "tests/support/text.h"

namespace {

constexpr const char* kMenu = "(B)et (I)nstructions (H)igh Scores (R)edraw Screen (Q)uit Game:";
constexpr const char* kStatusTop = "3 (2400E) JOHN SMITH";

// The caller's screen once `ready` holds for it.
template <typename Ready>
bool CallerScreen(PtyDoor& run, Ready ready, Screen& screen, double timeoutSeconds = 20) {
  for (double waited = 0; waited < timeoutSeconds; waited += 0.1) {
    screen = PaintCallerScreen(run.received());
    if (ready(screen)) return true;
    run.WaitFor("\x01 never sent", 0.1, run.received().size());
  }
  return false;
}

// What the caller's terminal shows of the bytes from `from` on: escape
// sequences and NULs taken out.
std::string Visible(const std::string& bytes, size_t from) {
  std::string text;
  for (size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
    } else if (bytes[i] != '\0') {
      text.push_back(bytes[i]);
    }
  }
  return text;
}

// The caller's screen once the game's menu is on it.
bool AtTheMenu(PtyDoor& run, Screen& caller) {
  return CallerScreen(
      run, [](const Screen& s) { return s.RowText(22).find(kMenu) != std::string::npos; }, caller);
}

bool CallerSees(PtyDoor& run, const std::string& text, size_t from = 0) {
  Screen screen;
  return CallerScreen(
      run,
      [&](const Screen&) { return Visible(run.received(), from).find(text) != std::string::npos; },
      screen);
}

// The minutes left on status row 25 (columns 71-73), -1 when not shown.
int TimeLeft(const TermModel& term, int row) {
  const std::string text = term.RowText(row);
  if (text.size() < 73) return -1;
  try {
    return std::stoi(text.substr(70, 3));
  } catch (...) {
    return -1;
  }
}

std::string Dump(const TermModel& term) {
  std::string text;
  for (int r = 1; r <= term.rows(); ++r) text += term.RowText(r) + "\n";
  return text;
}

class EndToEndConsole : public ::testing::Test {
 protected:
  EndToEndConsole() {
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
  }
  // This node's console socket.
  std::string Socket() const {
    return PrivateRuntimeDir(geteuid()) + "/zelkvon/" +
           ConsoleSocketName(AbsoluteConfigPath(config));
  }
  // Kills the door once it runs; its socket stays behind.
  void KillOutright(PtyDoor& door) {
    ASSERT_TRUE(door.WaitFor("\x1b[6n")) << door.received();
    ASSERT_TRUE(std::filesystem::exists(Socket()));
    door.Kill(SIGKILL);
    EXPECT_EQ(door.WaitExit(10), 128 + SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(Socket())) << "a killed door removes nothing";
  }
  DoorHarness files;  // the scratch directory and the standard caller
  std::string config;
};

TEST_F(EndToEndConsole, ASysopAttachesToADoorOnStdioDetachesAndComesBack) {
  PtyDoor run(PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio));
  Screen caller;
  ASSERT_TRUE(AtTheMenu(run, caller)) << run.received();

  // The listing names the door; elsewhere there is none.
  {
    PtyConsole list(files.Path(""), {});
    EXPECT_EQ(list.WaitExit(), 0);
    EXPECT_NE(list.output().find("Node 3  JOHN SMITH  "), std::string::npos) << list.output();
    EXPECT_NE(list.output().find(" minutes left  " + config), std::string::npos) << list.output();
    PtyConsole elsewhere("/", {});
    EXPECT_EQ(elsewhere.WaitExit(), 1);
    EXPECT_NE(elsewhere.output().find("No door is running in /."), std::string::npos)
        << elsewhere.output();
  }

  auto console = std::make_unique<PtyConsole>(files.Path(""), std::vector<std::string>{config});
  ASSERT_TRUE(console->RowStarts(24, kStatusTop)) << Dump(console->screen) << console->output();
  EXPECT_TRUE(console->Until([&] {
    return console->screen.RowText(22).find(kMenu) != std::string::npos;
  })) << Dump(console->screen);
  EXPECT_TRUE(console->screen.faults().empty()) << console->screen.faults().front();
  const int before = TimeLeft(console->screen, 25);
  ASSERT_GE(before, 59) << Dump(console->screen);

  // A second attach is told who holds the console.
  {
    PtyConsole second(files.Path(""), {config});
    EXPECT_EQ(second.WaitExit(), 1);
    EXPECT_NE(second.output().find("The console of this door is held by "), std::string::npos)
        << second.output();
  }

  // Up gives the caller five minutes.
  console->Send(term::kUp);
  EXPECT_TRUE(console->Until([&] { return TimeLeft(console->screen, 25) >= before + 4; }))
      << Dump(console->screen);
  const int given = TimeLeft(console->screen, 25);

  // F10: a chat typed on both sides.
  const size_t chatFrom = run.received().size();
  console->Send(term::kF10);
  ASSERT_TRUE(CallerSees(run, "Sysop CHAT active at ", chatFrom));
  ASSERT_TRUE(console->RowStarts(1, "Sysop CHAT active at ")) << Dump(console->screen);
  console->Send("hello\r");
  EXPECT_TRUE(CallerSees(run, "hello\r\n", chatFrom));
  run.Send("hi there\r");
  EXPECT_TRUE(console->RowStarts(4, "hi there")) << Dump(console->screen);
  console->Send(term::kEsc);
  ASSERT_TRUE(CallerSees(run, "Sysop CHAT ended at ", chatFrom));

  // Ctrl-] detaches; the call goes on without a console.
  console->Send("\x1d");
  EXPECT_EQ(console->WaitExit(), 0);
  EXPECT_NE(console->output().find("Detached"), std::string::npos) << console->output();
  console.reset();
  const size_t playFrom = run.received().size();
  run.Send("b");
  ASSERT_TRUE(CallerSees(run, "Amount of Wager:", playFrom)) << run.received().substr(playFrom);
  run.Send("10");
  ASSERT_TRUE(CallerScreen(
      run,
      [](const Screen& s) { return s.RowText(18).find("Hands Played: 1") != std::string::npos; },
      caller))
      << run.received().substr(playFrom);

  // A re-attach shows the screen as it is now, row for row.
  PtyConsole again(files.Path(""), {config});
  ASSERT_TRUE(again.RowStarts(24, kStatusTop)) << Dump(again.screen) << again.output();
  EXPECT_TRUE(again.Until([&] {
    caller = PaintCallerScreen(run.received());
    for (int row = 1; row <= 23; ++row) {
      if (again.screen.RowText(row) != caller.RowText(row)) return false;
    }
    return true;
  })) << Dump(again.screen);
  EXPECT_GE(TimeLeft(again.screen, 25), given - 1);

  // F8 from the console ends the call; the console is told and lets go.
  again.Send(term::kF8);
  EXPECT_EQ(run.WaitExit(10), 0);
  EXPECT_EQ(again.WaitExit(), 0);
  EXPECT_NE(again.output().find("The door has ended the call."), std::string::npos);
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  const int written = std::stoi(back[18]);
  EXPECT_GE(written, given - 1) << "the five minutes went back to the board";
  EXPECT_LE(written, given);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR"));

  // The socket went with the door: nothing to attach to now.
  PtyConsole late(files.Path(""), {config});
  EXPECT_EQ(late.WaitExit(), 1);
  EXPECT_NE(late.output().find("No door is running for "), std::string::npos) << late.output();
}

TEST_F(EndToEndConsole, ADoorOnAShortTerminalKeepsItsStatusRowsThroughResizes) {
  PtyDoor::Options options = PtyDoor::For(files.Path(""), config);
  options.sysopTerminal = true;
  options.sysopRows = 24;
  PtyDoor run(options);
  TermModel sysop(24, 80);
  size_t fed = 0;
  const auto until = [&](const std::function<bool()>& shown) {
    for (int turns = 0; turns < 200; ++turns) {
      sysop.Feed(std::string_view(run.sysopReceived()).substr(fed));
      fed = run.sysopReceived().size();
      if (shown()) return true;
      run.WaitFor("\x01 never sent", 0.1, run.received().size());
    }
    return false;
  };
  const auto rowStarts = [&](int row, const std::string& text) {
    return until([&] { return sysop.RowText(row).rfind(text, 0) == 0; });
  };

  // Both status rows on the last two rows of 24; the menu row above them.
  ASSERT_TRUE(rowStarts(23, kStatusTop)) << Dump(sysop);
  EXPECT_TRUE(until([&] { return sysop.RowText(24).find("HOME=Help") != std::string::npos; }))
      << Dump(sysop);
  EXPECT_TRUE(until([&] { return sysop.RowText(22).find(kMenu) != std::string::npos; }))
      << Dump(sysop);
  EXPECT_TRUE(sysop.faults().empty()) << sysop.faults().front();

  // Smaller in the middle of the call: every cell drawn again, columns cut.
  sysop.Feed(std::string_view(run.sysopReceived()).substr(fed));
  fed = run.sysopReceived().size();
  sysop.Resize(20, 60);
  run.ResizeSysop(20, 60);
  ASSERT_TRUE(rowStarts(19, kStatusTop)) << Dump(sysop);
  EXPECT_TRUE(until([&] {
    for (int r = 1; r <= 20; ++r) {
      if (sysop.RowText(r).find('#') != std::string::npos) return false;  // a cell left over
    }
    return true;
  })) << Dump(sysop);
  // The menu row (the cursor's) is in view above them, cut at column 60.
  EXPECT_EQ(sysop.RowText(18), std::string(kMenu).substr(0, 60)) << Dump(sysop);

  // Ctrl-L draws every cell again over whatever scribbled on the terminal.
  sysop.Resize(20, 60);
  run.SendSysop("\x0c");
  ASSERT_TRUE(rowStarts(19, kStatusTop)) << Dump(sysop);
  EXPECT_TRUE(until([&] {
    return sysop.RowText(20).rfind("G (", 0) == 0 || sysop.RowText(20).rfind("A (", 0) == 0;
  })) << Dump(sysop);

  run.SendSysop(term::kF8);
  EXPECT_EQ(run.WaitExit(10), 0);
}

// F5 at an attached console runs the shell in that terminal; a console
// killed in a chat ends that chat, and the next console finds the game
// where it is.
TEST_F(EndToEndConsole, TheShellRunsAtTheConsoleAndAConsoleThatVanishesInAChat) {
  PtyDoor run(PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio));
  Screen caller;
  ASSERT_TRUE(AtTheMenu(run, caller)) << run.received();
  auto console = std::make_unique<PtyConsole>(files.Path(""), std::vector<std::string>{config});
  ASSERT_TRUE(console->RowStarts(24, kStatusTop)) << Dump(console->screen) << console->output();

  const size_t shellFrom = run.received().size();
  console->Send(term::kF5);
  ASSERT_TRUE(CallerSees(run, "Sysop has exited to DOS ...", shellFrom));
  ASSERT_TRUE(
      console->Until([&] { return console->output().find("\x1b[2J\x1b[H") != std::string::npos; }));
  console->Send("echo shell-$((6*7))\r");
  // Bytes that beat the mode change to the terminal wait for the next Enter.
  bool answered =
      console->Until([&] { return console->output().find("shell-42") != std::string::npos; }, 3);
  for (int retry = 0; retry < 3 && !answered; ++retry) {
    console->Send("\r");
    answered =
        console->Until([&] { return console->output().find("shell-42") != std::string::npos; }, 3);
  }
  ASSERT_TRUE(answered) << console->output();
  console->Send("exit\r");
  ASSERT_TRUE(CallerSees(run, "I'm back. Thanks for waiting!", shellFrom));
  EXPECT_TRUE(console->RowStarts(3, std::string(24, ' ') + "I'm back. Thanks for waiting!"))
      << Dump(console->screen);
  EXPECT_TRUE(console->RowStarts(24, kStatusTop)) << Dump(console->screen);

  // The attached terminal is resized: it draws every cell at the new size,
  // the status rows on its last two rows; Ctrl-L draws every cell again.
  const auto clean = [&] {
    for (int r = 1; r <= console->screen.rows(); ++r) {
      if (console->screen.RowText(r).find('#') != std::string::npos) return false;
    }
    return true;
  };
  console->Resize(24, 70);
  ASSERT_TRUE(console->RowStarts(23, kStatusTop)) << Dump(console->screen);
  EXPECT_TRUE(console->Until(clean)) << Dump(console->screen);
  EXPECT_TRUE(console->RowStarts(24, "G (")) << Dump(console->screen);
  console->screen.Resize(24, 70);  // as if something scribbled over it
  console->Send("\x0c");
  EXPECT_TRUE(console->RowStarts(23, kStatusTop)) << Dump(console->screen);
  EXPECT_TRUE(console->Until(clean)) << Dump(console->screen);

  // A chat, and the console is killed in the middle of it: the chat ends
  // as the sysop's Esc ends it, and the caller is told so instead of typing
  // on to nobody.
  const size_t chatFrom = run.received().size();
  console->Send(term::kF10);
  ASSERT_TRUE(CallerSees(run, "Sysop CHAT active at ", chatFrom));
  ASSERT_TRUE(console->RowStarts(1, "Sysop CHAT active at ")) << Dump(console->screen);
  console.reset();  // SIGKILL: no detach, the socket just closes
  EXPECT_TRUE(CallerSees(run, "Sysop CHAT ended at ", chatFrom))
      << Visible(run.received(), chatFrom);

  // The game goes on where the chat found it, and the next console sees it.
  const size_t after = run.received().size();
  run.Send("x");
  ASSERT_TRUE(CallerSees(run, "Game:", after)) << Visible(run.received(), after);
  PtyConsole again(files.Path(""), {config});
  ASSERT_TRUE(again.Until([&] { return again.screen.RowText(22).find(kMenu) == 0; }))
      << Dump(again.screen) << again.output();
  again.Send(term::kF8);
  EXPECT_EQ(run.WaitExit(10), 0);
  EXPECT_EQ(again.WaitExit(), 0);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR"));
}

// Only the door's own user and root may attach: both find a door that runs
// as nobody; a third user is told who may.
TEST_F(EndToEndConsole, TheDoorsOwnUserAndRootAttachAndOthersAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the door and consoles as other users";
  constexpr uid_t kNobody = 65534;  // the door's user
  constexpr uid_t kDaemon = 1;      // someone else
  std::filesystem::permissions(files.Path(""), std::filesystem::perms::all);
  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio);
  options.unprivileged = true;
  PtyDoor run(options);
  Screen caller;
  ASSERT_TRUE(AtTheMenu(run, caller)) << run.received();

  for (const uid_t user : {kNobody, uid_t{0}}) {
    SCOPED_TRACE("uid " + std::to_string(user));
    PtyConsole console(files.Path(""), {config}, 25, 80, user);
    ASSERT_TRUE(console.RowStarts(24, kStatusTop)) << Dump(console.screen) << console.output();
    console.Send("\x1d");
    EXPECT_EQ(console.WaitExit(), 0);
  }
  PtyConsole other(files.Path(""), {config}, 25, 80, kDaemon);
  EXPECT_EQ(other.WaitExit(), 1);
  EXPECT_NE(other.output().find("Only a door's own user and root may attach to its console."),
            std::string::npos)
      << other.output();
  PtyConsole list(files.Path(""), {}, 25, 80, kDaemon);
  EXPECT_EQ(list.WaitExit(), 1);
  EXPECT_NE(list.output().find("No door is running in "), std::string::npos) << list.output();

  run.HangUp();
  EXPECT_EQ(run.WaitExit(10), 0);
}

// F9 twice from an attached console: blank while the display is off, then
// empty caller rows under fresh status rows, and from then on what the door
// writes; Ctrl-L draws every cell of the console again, whatever its
// terminal shows.
TEST_F(EndToEndConsole, TheDisplayBackOnShowsFreshStatusRowsAndCtrlLRedrawsItAll) {
  PtyDoor run(PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio));
  Screen caller;
  ASSERT_TRUE(AtTheMenu(run, caller)) << run.received();
  PtyConsole console(files.Path(""), {config});
  ASSERT_TRUE(console.Until([&] { return console.screen.RowText(22).find(kMenu) == 0; }))
      << Dump(console.screen);
  console.Send(term::kF9);
  ASSERT_TRUE(console.Until([&] {
    for (int row = 1; row <= 25; ++row) {
      if (!console.screen.RowText(row).empty()) return false;
    }
    return true;
  })) << Dump(console.screen);
  size_t from = run.received().size();
  run.Send("b");  // the caller goes on meanwhile
  ASSERT_TRUE(CallerSees(run, "Amount of Wager:", from));
  console.Send(term::kF9);
  ASSERT_TRUE(console.RowStarts(24, kStatusTop)) << Dump(console.screen);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(console.screen.RowText(row), "") << row;
  // The caller's next digit is echoed after the prompt the sysop missed.
  from = run.received().size();
  run.Send("2");
  ASSERT_TRUE(CallerSees(run, "2", from));
  ASSERT_TRUE(console.Until([&] { return console.screen.RowText(20) == "                2"; }))
      << Dump(console.screen);
  std::vector<std::string> shown;
  for (int row = 1; row <= 25; ++row) shown.push_back(console.screen.RowText(row));

  // The console's terminal garbled behind its back: Ctrl-L mends it all.
  console.screen.Resize(25, 80);
  console.Send("\x0c");
  EXPECT_TRUE(console.Until([&] {
    for (int row = 1; row <= 25; ++row) {
      if (console.screen.RowText(row) != shown[row - 1]) return false;
    }
    return true;
  })) << Dump(console.screen);
  EXPECT_TRUE(console.screen.faults().empty()) << console.screen.faults().front();

  // F9 twice in one burst: off and on again, never left off.
  console.Send(std::string(term::kF9) + std::string(term::kF9));
  EXPECT_TRUE(console.Until([&] {
    for (int row = 1; row <= 23; ++row) {
      if (!console.screen.RowText(row).empty()) return false;
    }
    return console.screen.RowText(24).rfind(kStatusTop, 0) == 0;
  })) << Dump(console.screen);
  console.Send(term::kF8);
  EXPECT_EQ(run.WaitExit(10), 0);
}

// A door a test kills leaves its socket behind; the test's end clears it
// away, so runs of the tests leave none.
TEST_F(EndToEndConsole, TheSocketOfADoorATestKilledGoesWithTheTest) {
  {
    PtyDoor killed(PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio));
    KillOutright(killed);
  }
  EXPECT_FALSE(std::filesystem::exists(Socket()));
}

// A door killed outright leaves its socket behind; the next door on that
// node takes its place, and a console attaches to the new one.
TEST_F(EndToEndConsole, ASocketLeftByAKilledDoorIsReplaced) {
  const std::string socket = Socket();
  // Kept to the end of the test: its end would clear away what it left.
  PtyDoor killed(PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio));
  KillOutright(killed);
  PtyConsole none(files.Path(""), {config});
  EXPECT_EQ(none.WaitExit(), 1) << none.output();

  PtyDoor run(PtyDoor::For(files.Path(""), config, PtyDoor::Line::kStdio));
  Screen caller;
  ASSERT_TRUE(AtTheMenu(run, caller)) << run.received();
  PtyConsole console(files.Path(""), {config});
  ASSERT_TRUE(console.RowStarts(24, kStatusTop)) << Dump(console.screen) << console.output();
  console.Send(term::kF8);
  EXPECT_EQ(run.WaitExit(10), 0);
  EXPECT_EQ(console.WaitExit(), 0);
  EXPECT_FALSE(std::filesystem::exists(socket)) << "removed at the door's end";
}

}  // namespace
