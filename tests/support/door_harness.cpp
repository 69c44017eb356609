#include "tests/support/door_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/error_report.h"
#include "game/zelkvon.h"
#include "platform/command_line.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "runtime/console.h"
#include "runtime/host.h"
#include "runtime/reset.h"

namespace fs = std::filesystem;

DoorHarness::DoorHarness() {
  char templ[] = "/tmp/zelkvon-test-XXXXXX";
  dir_ = mkdtemp(templ);
  previousDir_ = fs::current_path().string();
  fs::current_path(dir_);
  InstallHost({&clock, &port, &console, &shell, &waiter});
  ResetPlatform();
  door = DoorState{};
}

DoorHarness::~DoorHarness() {
  FileAbandonAll();
  ResetPlatform();
  InstallHost({});
  fs::current_path(previousDir_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

bool DoorHarness::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& end) {
    ReportUnreportedError(end);
    return true;
  }
  return false;
}

bool DoorHarness::RunTrapped(const std::function<void()>& body) {
  ErrorTrap(OnError);
  return Run(body);
}

bool DoorHarness::RunDoor(const std::string& commandLine) {
  SetCommandLine(commandLine);
  return Run(ZelkvonMain);
}

DoorHarness& DoorHarness::Caller(std::string_view bytes) {
  waiter.script.push_back({ScriptStep::kCaller, std::string(bytes), 0, {}});
  return *this;
}

DoorHarness& DoorHarness::Sysop(std::string_view terminalBytes) {
  waiter.script.push_back({ScriptStep::kSysop, std::string(terminalBytes), 0, {}});
  return *this;
}

DoorHarness& DoorHarness::Advance(double seconds) {
  waiter.script.push_back({ScriptStep::kAdvance, {}, seconds, {}});
  return *this;
}

DoorHarness& DoorHarness::Hangup() {
  waiter.script.push_back({ScriptStep::kHangup, {}, 0, {}});
  return *this;
}

DoorHarness& DoorHarness::Signal() {
  waiter.script.push_back({ScriptStep::kSignal, {}, 0, {}});
  return *this;
}

DoorHarness& DoorHarness::Then(std::function<void()> call) {
  waiter.script.push_back({ScriptStep::kCall, {}, 0, std::move(call)});
  return *this;
}

std::string DoorHarness::Path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

void DoorHarness::WriteFile(std::string_view name, std::string_view content) const {
  std::ofstream out(Path(name), std::ios::binary);
  out << content;
}

std::string DoorHarness::ReadFile(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool DoorHarness::Exists(std::string_view name) const { return fs::exists(Path(name)); }

std::vector<std::string> DoorHarness::DoorSysLines() {
  return {"COM1:",       "2400",
          "8",           "3",
          "19200",       "Y",
          "N",           "Y",
          "N",           "JOHN SMITH",
          "SPRINGFIELD", "555-1234",
          "555-5678",    "SECRET",
          "110",         "42",
          "12/21/94",    "3600",
          "60",          "GR",
          "24",          "N",
          "1,2,3",       "1",
          "12/31/99",    "17",
          "Z",           "5",
          "9",           "120.5",
          "1024",        "01/01/70",
          "C:\\BBS",     "C:\\BBS\\GEN",
          "SYSOP BOB",   "JOHNNY",
          "00:00",       "Y",
          "N",           "N",
          "7",           "0",
          "12/20/94",    "13:55",
          "10:00",       "9999",
          "2",           "300",
          "4500",        "A good caller",
          "3",           "0"};
}

std::string DoorHarness::JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string DoorHarness::WriteConfig(std::string_view dropFile, std::string_view board) {
  WriteFile("ZELKVON.CFG",
            std::string(dropFile) + "\r\n" + std::string(board) + "\r\nSam\r\nSysop\r\n");
  return Path("ZELKVON.CFG");
}

void DoorHarness::PrepareDoorSys(const std::vector<std::string>& lines) {
  WriteFile("DOOR.SYS", JoinLines(lines));
  SetCommandLine(WriteConfig(Path("DOOR.SYS")));
}

void DoorHarness::PrepareCaller(bool remote) {
  std::vector<std::string> lines = DoorSysLines();
  if (!remote) lines[0] = "COM0:";
  PrepareDoorSys(lines);
}

const Screen& DoorHarness::screen() const { return LocalScreen(); }

std::string DoorHarness::ScreenDump() const {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) dump += LocalScreen().RowText(row) + "\n";
  return dump;
}
