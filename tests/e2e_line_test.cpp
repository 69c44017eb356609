// The built door on today's callers' lines: a telnet client on a loopback
// socket, a socket handed down in DOOR32.SYS, and UTF-8 terminals.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "term/cp437.h"
#include "term/utf8.h"
#include "tests/support/door_harness.h"
#include "tests/support/fault_support.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/scratch_dir.h"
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

// What may be handed down as the caller's line: only a connected stream
// socket, or a terminal that is not the door's own, open before the door
// opened anything. Anything else ends the door with error 68 and a line
// that says what the handle is, before the call begins; the door runs as
// an unprivileged user.
struct HandedDown {
  const char* name;
  int handle;                 // the number DOOR32.SYS names
  std::function<int()> make;  // what the board hands down there; null: nothing
  bool sysopTerminal;         // the door in a terminal of its own
  const char* why;            // the end of the detail line
};

int Socket(int domain, int type, int protocol = 0) {
  return socket(domain, type | SOCK_CLOEXEC, protocol);
}

// The handle: the number of the socket the door opens for its console.
constexpr int kItsOwnSocket = -2;

// The descriptor the door's console socket has, from a door run as the
// case's will be up to the drop file: the one socket it holds.
int ConsoleSocketNumber(const PtyDoor::Options& like) {
  ScratchDir files;
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
  PtyDoor::Options options = like;
  options.dir = files.Path("");
  options.config = files.WriteConfig(files.Path("DOOR.SYS"));
  options.stderrPath.clear();
  PtyDoor run(options);
  int found = -1;
  run.WaitUntil([&] {
    const std::string fds = "/proc/" + std::to_string(run.pid()) + "/fd";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ignored)) {
      const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
      if (target.rfind("socket:", 0) == 0) found = std::stoi(entry.path().filename().string());
    }
    return found >= 0;
  });
  run.Kill(SIGKILL);
  return found;
}

const HandedDown kHandedDown[] = {
    {"TheDoorsOwnConsoleSocket", kItsOwnSocket, nullptr, false, "not one the board handed down"},
    {"AUdpSocket", 7, [] { return Socket(AF_INET, SOCK_DGRAM); }, false,
     "a socket that is not a connected stream"},
    {"AListeningTcpSocket", 7,
     [] {
       const int fd = Socket(AF_INET, SOCK_STREAM);
       sockaddr_in address{};
       address.sin_family = AF_INET;
       address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
       bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
       listen(fd, 1);
       return fd;
     },
     false, "a listening socket, not a connected caller"},
    {"AnUnconnectedUnixStreamSocket", 7, [] { return Socket(AF_UNIX, SOCK_STREAM); }, false,
     "a socket connected to no caller"},
    {"AnUnboundUnixDatagramSocket", 7, [] { return Socket(AF_UNIX, SOCK_DGRAM); }, false,
     "a socket that is not a connected stream"},
    {"ANetlinkSocket", 7, [] { return Socket(AF_NETLINK, SOCK_RAW, NETLINK_ROUTE); }, false,
     "a socket that is not a connected stream"},
    {"TheDoorsOwnControllingTerminal", 0, nullptr, true, "the door's own controlling terminal"},
};

class HandedDownLine : public ::testing::TestWithParam<HandedDown> {};

TEST_P(HandedDownLine, IsError68UnlessItIsACallersLine) {
  const HandedDown& c = GetParam();
  DoorHarness files;
  CopyDisplayFiles(files);
  std::filesystem::permissions(files.Path(""), std::filesystem::perms::all);
  PtyDoor::Options options = PtyDoor::For(
      files.Path(""), files.WriteConfig(files.Path("DOOR32.SYS")), PtyDoor::Line::kNone);
  options.unprivileged = true;
  options.sysopTerminal = c.sysopTerminal;
  options.stderrPath = files.Path("door-stderr");
  const int handle = c.handle == kItsOwnSocket ? ConsoleSocketNumber(options) : c.handle;
  ASSERT_GE(handle, 0);
  files.WriteFile("DOOR32.SYS", DoorHarness::JoinLines(Door32("2", std::to_string(handle))));
  const int given = c.make ? c.make() : -1;
  if (c.make) {
    ASSERT_GE(given, 0) << strerror(errno);
  }
  options.handDown = given;
  options.handDownAt = handle;
  PtyDoor run(options);
  EXPECT_EQ(run.WaitExit(15), kExitRunTimeError) << run.received();
  if (given >= 0) close(given);
  const std::vector<std::string> log = CrLfLines(files.ReadFile("JAMBIK.ERR"));
  ASSERT_EQ(log.size(), 1u) << files.ReadFile("JAMBIK.ERR");
  EXPECT_TRUE(IsErrorReportLine(log[0], 68)) << log[0];
  const std::string detail =
      "zelkvon: cannot use caller's line /dev/fd/" + std::to_string(handle) + ": ";
  const std::string said = c.sysopTerminal ? run.sysopReceived() : files.ReadFile("door-stderr");
  EXPECT_NE(said.find(detail), std::string::npos) << said;
  EXPECT_NE(said.find(c.why), std::string::npos) << said;
  EXPECT_EQ(CrLfLines(files.ReadFile("DOOR32.SYS")), Door32("2", std::to_string(handle)))
      << "the drop file is not written back";
}

INSTANTIATE_TEST_SUITE_P(EndToEndLine, HandedDownLine, ::testing::ValuesIn(kHandedDown),
                         [](const ::testing::TestParamInfo<HandedDown>& run) {
                           return std::string(run.param.name);
                         });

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
