// A drop file that names no port (COM0:, as the bundled demo DOOR.SYS, or
// WWIV's COM1 without its colon; DORINFOx.DEF's COM0, CALLINFO.BBS's COM0,
// PCBOARD.SYS's port 0) with the caller's line named by the sysop
// (ZELKVON_COM1): the call is remote on that line, so the caller sees the
// game, unless the line is the door's own terminal, where the sysop plays
// at the console; --check says which and why. The same for the line a
// DOOR32.SYS names: --check from a shell holds none of the board's
// descriptors, so it says what the call will take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/drop_files.h"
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
  const char* file;  // the drop file, whose name tells its format
  const char* port;  // its port field as the board wrote it
  bool ownTerminal;  // ZELKVON_COM1 names the door's own terminal, else a caller's line
};

void PrintTo(const Portless& c, std::ostream* out) { *out << c.name; }

const Portless kCases[] = {
    {"Com0OnANamedDevice", "DOOR.SYS", "COM0:", false},
    {"WwivsCom1OnANamedDevice", "DOOR.SYS", "COM1", false},
    {"DorinfoCom0OnANamedDevice", "DORINFO1.DEF", "COM0", false},
    {"CallinfoCom0OnANamedDevice", "CALLINFO.BBS", "COM0", false},
    {"PcboardPort0OnANamedDevice", "PCBOARD.SYS", "0", false},
    // The sysop at the console: a local call there, as before.
    {"Com0OnTheDoorsOwnTerminal", "DOOR.SYS", "COM0:", true},
    {"DorinfoCom0OnTheDoorsOwnTerminal", "DORINFO1.DEF", "COM0", true},
};

bool IsPcboard(const Portless& c) { return std::string_view(c.file) == "PCBOARD.SYS"; }

// The standard caller's lines of a text format, and which holds the port.
std::vector<std::string> TextLines(std::string_view file) {
  if (file == "DOOR.SYS") return ScratchDir::DoorSysLines();
  if (file == "DORINFO1.DEF") return dropfiles::DorinfoLines();
  return dropfiles::CallinfoLines();
}
size_t PortLine(std::string_view file) {
  if (file == "DOOR.SYS") return 0;
  return file == "DORINFO1.DEF" ? 3 : 28;
}
constexpr size_t kPcboardPort = 125;

void WriteDropFile(const ScratchDir& files, const Portless& c) {
  if (IsPcboard(c)) {
    std::string record = dropfiles::PcboardRecord();  // a remote call at 2400
    dropfiles::PutText(record, kPcboardPort, 1, c.port);
    dropfiles::WritePcboard(files, record);
    return;
  }
  std::vector<std::string> lines = TextLines(c.file);
  lines[PortLine(c.file)] = c.port;
  files.WriteFile(c.file, ScratchDir::JoinLines(lines));
}

// The port field of the drop file the door gave back.
std::string PortWrittenBack(const ScratchDir& files, const Portless& c) {
  const std::string back = files.ReadFile(c.file);
  if (IsPcboard(c)) return back.substr(kPcboardPort, 1);
  const std::vector<std::string> lines = CrLfLines(back);
  if (lines.size() != TextLines(c.file).size()) return std::to_string(lines.size()) + " lines";
  return lines[PortLine(c.file)];
}

// --check from a shell, run as the sysop would with a free pseudo-terminal
// named as COM1's line; `device` is its name.
CommandRun CheckWithLineNamed(const ScratchDir& files, const std::string& config,
                              std::string& device) {
  const int master = OpenPtyMaster(device);
  Invocation check;
  check.argv = {DoorBinary(), "--check", config};
  check.dir = files.Path("");
  check.env = {"ZELKVON_COM1=" + device};
  CommandRun run = RunCommand(check);
  close(master);
  return run;
}

class PortlessDropFile : public ::testing::TestWithParam<Portless> {};

TEST_P(PortlessDropFile, PlaysOnTheNamedLineUnlessItIsTheDoorsOwnTerminal) {
  const Portless& c = GetParam();
  ScratchDir files;
  CopyDisplayFiles(files);
  WriteDropFile(files, c);
  const std::string config = files.WriteConfig(files.Path(c.file));
  const bool remote = !c.ownTerminal;
  if (remote) {
    // --check from a shell with the same line named says where the call goes.
    std::string device;
    const CommandRun run = CheckWithLineNamed(files, config, device);
    const std::string shown = IsPcboard(c) ? std::string("PCBOARD.SYS port ") + c.port : c.port;
    EXPECT_NE(run.out.find("ok    port: " + shown +
                           " names no port: the call is remote on ZELKVON_COM1's line, as COM1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("ok    port COM1: " + device + " can be opened"), std::string::npos)
        << run.out;
  }
  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kCom1Device);
  if (c.ownTerminal) {
    options.line = PtyDoor::Line::kNone;
    options.sysopTerminal = true;
    options.com1IsSysopTerminal = true;
  }
  PtyDoor run(options);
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
  EXPECT_EQ(PortWrittenBack(files, c), c.port);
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
  CommandRun run = CheckWithLineNamed(files, config, device);
  EXPECT_NE(run.out.find("ok    port: COM0: names no port: the call is remote on ZELKVON_COM1's "
                         "line, as COM1"),
            std::string::npos)
      << run.out;
  Invocation check;
  check.argv = {DoorBinary(), "--check", config};
  check.dir = files.Path("");
  check.env = {"ZELKVON_COM1="};
  run = RunCommand(check);
  EXPECT_NE(run.out.find("(a local call: no port is opened; set ZELKVON_COM1 for a caller's line)"),
            std::string::npos)
      << run.out;

  // The call itself, as the start script makes it on a caller's socket.
  PtyDoor::Options options = PtyDoor::For(files.Path(""), config, PtyDoor::Line::kSocket);
  options.telnetClient = true;
  PtyDoor call(options);
  EXPECT_EQ(PlayAHandAndQuit(call), "");
  EXPECT_EQ(call.WaitExit(20), kExitCallEnded);
}

struct Door32Check {
  const char* name;
  const char* type;
  const char* handle;
  const char* com1;  // ZELKVON_COM1, "" for none
  const char* said;  // the port's line of the check
  int status;
};

void PrintTo(const Door32Check& c, std::ostream* out) { *out << c.name; }

const Door32Check kDoor32Checks[] = {
    {"ASocketTheBoardHandsDown", "2", "5", "",
     "ok    port COM1: DOOR32.SYS line 2 names descriptor 5 (telnet, type 2): only the board's "
     "launch of the door holds it, and the call will take it as the caller's line\n",
     kExitCallEnded},
    {"StandardInput", "2", "0", "",
     "ok    port COM1: DOOR32.SYS line 2 names descriptor 0 (telnet, type 2), the door's standard "
     "input: the call takes it as the caller's line when the board starts the door with the "
     "caller there (ZELKVON_COM1=stdio says the same for a board that writes -1)\n",
     kExitCallEnded},
    {"NoHandle", "2", "-1", "",
     "FAIL  port COM1: DOOR32.SYS line 2 names no descriptor (-1): set ZELKVON_COM1=stdio (in the "
     "start script, or com1 = stdio in zelkvon.ini) when the board starts the door with the "
     "caller on its standard input and output, or ZELKVON_COM1=DEVICE for a serial line\n",
     kExitRunTimeError},
    {"NoHandleWithStdio", "2", "-1", "stdio",
     "ok    port COM1: the door's standard input and output (ZELKVON_COM1=stdio)\n",
     kExitCallEnded},
    {"LocalType", "0", "0", "",
     "ok    port: DOOR32.SYS line 1 says type 0, a local call: no port is opened; if the board "
     "starts the door with the caller on its standard input and output, set "
     "ZELKVON_COM1=stdio\n",
     kExitCallEnded},
};

class Door32LineCheck : public ::testing::TestWithParam<Door32Check> {};

TEST_P(Door32LineCheck, SaysWhatTheCallWillTakeWithoutBlamingTheFile) {
  const Door32Check& c = GetParam();
  ScratchDir files;
  CopyDisplayFiles(files);
  files.WriteFile("DOOR32.SYS",
                  ScratchDir::JoinLines({c.type, c.handle, "38400", "Test BBS 1.0", "4", "Jane Roe",
                                         "Jroe", "20", "30", "1", "1"}));
  Invocation check;
  check.argv = {DoorBinary(), "--check", files.WriteConfig(files.Path("DOOR32.SYS"))};
  check.dir = files.Path("");
  check.env = {std::string("ZELKVON_COM1=") + c.com1};
  const CommandRun run = RunCommand(check);
  EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ok    drop file " + files.Path("DOOR32.SYS") + ": DOOR32.SYS format"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("Device unavailable"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, c.status) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Handles, Door32LineCheck, ::testing::ValuesIn(kDoor32Checks),
                         [](const auto& run) { return std::string(run.param.name); });

}  // namespace
