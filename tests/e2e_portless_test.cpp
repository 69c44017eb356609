// A drop file that names no port (COM0:, as the bundled demo DOOR.SYS, or
// WWIV's COM1 without its colon) with the caller's line named by the sysop
// (ZELKVON_COM1): the call is remote on that line, so the caller sees the
// game, unless the line is the door's own terminal, where the sysop plays
// at the console; --check says which and why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/text.h"

namespace fs = std::filesystem;

namespace {

const char* const kAnsiQuery = "\x1b[6n";

struct Portless {
  const char* name;
  const char* line1;
  bool ownTerminal;  // ZELKVON_COM1 names the door's own terminal, else a caller's line
};

void PrintTo(const Portless& c, std::ostream* out) { *out << c.name; }

const Portless kCases[] = {
    {"Com0OnANamedDevice", "COM0:", false},
    {"WwivsCom1OnANamedDevice", "COM1", false},
    // The sysop at the console: a local call there, as before.
    {"Com0OnTheDoorsOwnTerminal", "COM0:", true},
};

class PortlessDropFile : public ::testing::TestWithParam<Portless> {};

TEST_P(PortlessDropFile, PlaysOnTheNamedLineUnlessItIsTheDoorsOwnTerminal) {
  ScratchDir files;
  CopyDisplayFiles(files);
  std::vector<std::string> lines = ScratchDir::DoorSysLines();
  lines[0] = GetParam().line1;
  files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(lines));
  PtyDoor::Options options = PtyDoor::For(files.Path(""), files.WriteConfig(files.Path("DOOR.SYS")),
                                          PtyDoor::Line::kCom1Device);
  if (GetParam().ownTerminal) {
    options.line = PtyDoor::Line::kNone;
    options.sysopTerminal = true;
    options.com1IsSysopTerminal = true;
  }
  PtyDoor run(options);
  const bool remote = !GetParam().ownTerminal;
  const auto shown = [&](const char* text) {
    return remote ? run.WaitFor(text, 20) : run.WaitForSysop(text, 20);
  };
  ASSERT_TRUE(shown("uit Game: ")) << run.received() << run.sysopReceived();
  // A remote call asks the caller's terminal about ANSI; the local one asks nothing.
  EXPECT_EQ(run.received().find(kAnsiQuery) != std::string::npos, remote);
  EXPECT_EQ(run.sysopReceived().find(kAnsiQuery), std::string::npos);
  (remote ? run.Send("q") : run.SendSysop("q"));
  ASSERT_TRUE(shown("Top Ten List?"));
  (remote ? run.Send("n") : run.SendSysop("n"));
  ASSERT_EQ(run.WaitExit(20), kExitCallEnded);
  // The drop file goes back naming the port as the board wrote it.
  const std::vector<std::string> back = CrLfLines(files.ReadFile("DOOR.SYS"));
  ASSERT_EQ(back.size(), 52u);
  EXPECT_EQ(back[0], GetParam().line1);
}

INSTANTIATE_TEST_SUITE_P(Calls, PortlessDropFile, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// The README's tip: a copy of the demo DOOR.SYS at the path line 1 of the
// configuration names, and the start script on a caller's line.
TEST(PortlessDropFile, TheDemoDoorSysCopiedForTheStartScriptGivesACall) {
  ScratchDir files;
  CopyDisplayFiles(files);
  fs::copy_file(fs::path(ZELKVON_SOURCE_DIR) / "demo/door/DOOR.SYS", files.Path("DOOR.SYS"));
  const std::string config = files.WriteConfig(files.Path("DOOR.SYS"));

  // --check from a shell says what the call will be on each kind of line.
  std::string device;
  const int master = OpenPtyMaster(device);
  Invocation check;
  check.argv = {DoorBinary(), "--check", config};
  check.dir = files.Path("");
  check.env = {"ZELKVON_COM1=" + device};
  CommandRun run = RunCommand(check);
  EXPECT_NE(run.out.find("ok    port: COM0: names no port: the call is remote on ZELKVON_COM1's "
                         "line, as COM1"),
            std::string::npos)
      << run.out;
  check.env = {"ZELKVON_COM1="};
  run = RunCommand(check);
  EXPECT_NE(run.out.find("(a local call: no port is opened; set ZELKVON_COM1 for a caller's line)"),
            std::string::npos)
      << run.out;
  close(master);

  // The call itself, as the start script makes it on a caller's socket.
  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kSocket);
  options.telnetClient = true;
  PtyDoor call(options);
  EXPECT_EQ(PlayAHandAndQuit(call), "");
  EXPECT_EQ(call.WaitExit(20), kExitCallEnded);
}

}  // namespace
