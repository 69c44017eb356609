// The built door on today's callers' lines: a telnet client on a loopback
// socket, a socket handed down in DOOR32.SYS, and UTF-8 terminals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/cp437.h"
#include "term/utf8.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/sysop_support.h"
#include "tests/support/text.h"

namespace {

const std::string kMenu = "(B)et (I)nstructions (H)igh Scores (R)edraw Screen (Q)uit Game:";

// The caller's screen on a CP437 terminal, or on a UTF-8 one when `utf8`.
Screen CallerScreen(const std::string& bytes, bool utf8) {
  return PaintCallerScreen(bytes, utf8 ? CallerSet::kUtf8 : CallerSet::kCp437);
}

template <typename Ready>
bool WaitForCaller(PtyDoor& run, Ready ready, Screen& screen, bool utf8 = false,
                   double seconds = 20) {
  for (double waited = 0; waited < seconds; waited += 0.1) {
    screen = CallerScreen(run.received(), utf8);
    if (ready(screen)) return true;
    run.WaitFor("\x01 never sent", 0.1, run.received().size());
  }
  screen = CallerScreen(run.received(), utf8);
  return ready(screen);
}

bool AtMenu(const Screen& s) { return s.RowText(22).find(kMenu) != std::string::npos; }

// A row of the caller's screen as the UTF-8 text a terminal shows.
std::string RowGlyphs(const Screen& screen, int row) {
  std::string text;
  for (int col = 1; col <= Screen::kCols; ++col) text += Cp437ToUtf8(screen.At(row, col).ch);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// True when every byte of 128 and above belongs to a well-formed UTF-8 character.
bool WellFormedUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool HasHighByte(const std::string& bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::vector<std::string> Door32(const std::string& type, const std::string& handle) {
  return {type, handle, "38400", "Test BBS 1.0", "4", "Jane Roe", "Jroe", "20", "30", "1", "1"};
}

}  // namespace

TEST(EndToEndLine, ATelnetClientPlaysAHandInCharacterModeAndQuits) {
  DoorHarness files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  PtyDoor::Options options = PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")),
                                          PtyDoor::Line::kSocket);
  options.telnetClient = true;
  PtyDoor run(options);
  // One key and no Enter for each answer: only a client in character mode sends it then.
  ASSERT_EQ(PlayAHandAndQuit(run), "");
  ASSERT_EQ(run.WaitExit(15), 0);
  // The client echoed nothing itself: the terminal's cursor report never showed.
  EXPECT_EQ(run.received().find("1;1R"), std::string::npos);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR")) << files.ReadFile("JAMBIK.ERR");
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_TRUE(back[18] == "60" || back[18] == "59") << back[18];
}

TEST(EndToEndLine, ADoor32SysCallOnTheSocketHandleItNames) {
  DoorHarness files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR32.SYS", DoorHarness::JoinLines(Door32("2", "5")));
  PtyDoor::Options options = PtyDoor::For(
      files.Path(""), files.WriteConfig(files.Path("DOOR32.SYS")), PtyDoor::Line::kSocket);
  options.lineHandle = 5;
  PtyDoor run(options);
  // The door speaks telnet on the socket: its offers come first.
  ASSERT_TRUE(run.WaitFor("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00")) << run.received();
  Screen screen;
  ASSERT_TRUE(WaitForCaller(run, AtMenu, screen)) << run.received();
  // A question split across two sends is still answered: terminal type refused.
  const size_t asked = run.received().size();
  run.Send("\xFF\xFD");
  run.Send("\x18");
  ASSERT_TRUE(run.WaitFor("\xFF\xFC\x18", 10, asked));
  run.Send("q");
  ASSERT_TRUE(WaitForCaller(
      run,
      [](const Screen& s) {
        return s.RowText(11).find("Would you like to see the Top Ten List? [Y/n] >") !=
               std::string::npos;
      },
      screen))
      << run.received();
  run.Send("n");
  ASSERT_EQ(run.WaitExit(15), 0);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR")) << files.ReadFile("JAMBIK.ERR");
  std::vector<std::string> expected = Door32("2", "5");
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR32.SYS"));
  ASSERT_EQ(back.size(), 11u);
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    if (i == 8) {
      EXPECT_TRUE(back[i] == "30" || back[i] == "29") << back[i];
    } else {
      EXPECT_EQ(back[i], expected[i]);
    }
  }
}

TEST(EndToEndLine, ASocketThatHangsUpIsACarrierLoss) {
  DoorHarness files;
  files.WriteFile("DOOR32.SYS", DoorHarness::JoinLines(Door32("0", "0")));
  PtyDoor::Options options = PtyDoor::For(
      files.Path(""), files.WriteConfig(files.Path("DOOR32.SYS")), PtyDoor::Line::kSocket);
  PtyDoor run(options);  // comm type 0, the caller on standard input
  ASSERT_TRUE(run.WaitFor("\x1b[6n")) << run.received();
  run.HangUp();
  ASSERT_EQ(run.WaitExit(15), 0);
  EXPECT_FALSE(files.Exists("JAMBIK.ERR")) << files.ReadFile("JAMBIK.ERR");
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR32.SYS"));
  ASSERT_EQ(back.size(), 11u);
  EXPECT_TRUE(back[8] == "30" || back[8] == "29") << back[8];
}

TEST(EndToEndLine, AUtf8CallerSeesWhatTheSysopSees) {
  DoorHarness files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
  PtyDoor::Options options =
      PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")));
  options.sysopTerminal = true;
  options.env = {"ZELKVON_CHARSET=utf8"};
  PtyDoor run(options);
  Screen caller;
  ASSERT_TRUE(WaitForCaller(run, AtMenu, caller, true)) << run.received();
  EXPECT_TRUE(WellFormedUtf8(run.received()));
  EXPECT_TRUE(HasHighByte(run.received()));
  SysopTerminal sysop;
  bool same = false;
  for (int tries = 0; tries < 100 && !same; ++tries) {
    run.WaitFor("\x01 never sent", 0.1, run.received().size());
    sysop = SysopTerminal();
    sysop.Feed(run.sysopReceived());
    caller = CallerScreen(run.received(), true);
    same = true;
    for (int row = 1; row <= 23; ++row) same = same && RowGlyphs(caller, row) == sysop.Row(row);
  }
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowGlyphs(caller, row), sysop.Row(row));
  }
}

TEST(EndToEndLine, AutoFindsUtf8OnlyWhereTheTerminalCountsOneColumn) {
  for (const bool utf8Terminal : {true, false}) {
    SCOPED_TRACE(utf8Terminal ? "UTF-8 terminal" : "terminal that never answers");
    DoorHarness files;
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", DoorHarness::JoinLines(DoorHarness::DoorSysLines()));
    PtyDoor::Options options =
        PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")));
    options.answerCursorQuery = false;
    options.env = {"ZELKVON_CHARSET=auto"};
    PtyDoor run(options);
    // The query, a two-byte character and the query again.
    const std::string probe = "\x1b[6n\xC3\xA9\x1b[6n";
    ASSERT_TRUE(run.WaitFor(probe)) << run.received();
    if (utf8Terminal) run.Send("\x1b[1;1R\x1b[1;2R");
    Screen screen;
    ASSERT_TRUE(WaitForCaller(run, AtMenu, screen, utf8Terminal)) << run.received();
    const std::string after = run.received().substr(run.received().find(probe) + probe.size());
    EXPECT_TRUE(HasHighByte(after));
    EXPECT_EQ(WellFormedUtf8(after), utf8Terminal);
    // The probe's character is gone before the first screen.
    EXPECT_EQ(RowGlyphs(screen, 1).find("\u00e9"), std::string::npos) << RowGlyphs(screen, 1);
  }
}
