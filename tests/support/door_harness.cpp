/*
 * Wires the door's run-time to test doubles, runs door code inside it and turns the way it ended
 * into fields a test can read. The constructor installs the doubles and a fresh DoorState, and the
 * destructor takes them out again. The script calls only queue steps on the waiter, so a test
 * queues them first and then starts the code through Run, to which RunTrapped and RunDoor also
 * lead.
 */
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
#include "platform/signals.h"
#include "runtime/console.h"
#include "runtime/program.h"
#include "runtime/runtime_state.h"

namespace fs = std::filesystem;

namespace {
// The door's state is one per process: two harnesses would share it.
bool harnessRunning = false;
}  // namespace

DoorHarness::DoorHarness() : runtime_(std::make_unique<RuntimeState>()) {
  // Thrown before the flag is set: no destructor runs for a half-built harness, so the first one
  // keeps its claim.
  if (harnessRunning) throw std::logic_error("a DoorHarness while another one runs");
  harnessRunning = true;
  previousDir_ = fs::current_path().string();
  fs::current_path(Path(""));
  // These point into this object, so the destructor must uninstall the run-time before the members
  // go.
  runtime_->host = {&clock, &port, &console, &shell, &waiter};
  InstallRuntime(runtime_.get());
  ClearHangupSignal();
  door = DoorState{};
}

DoorHarness::~DoorHarness() {
  FileAbandonAll();
  ClearHangupSignal();
  InstallRuntime(nullptr);
  fs::current_path(previousDir_);
  harnessRunning = false;
}

bool DoorHarness::Run(const std::function<void()>& body) {
  const std::optional<ProgramEnded> end = RunProgram(body);
  // Both fields are overwritten on each run, so nothing of an earlier end lingers when `body`
  // simply returns.
  exitStatus = end ? end->status : -1;
  notice = end ? end->notice : "";
  return end.has_value();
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
  // The bytes are copied, so the caller's view need not outlive this call.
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

void DoorHarness::PrepareDoorSys(const std::vector<std::string>& lines) {
  WriteFile("DOOR.SYS", JoinLines(lines));
  SetCommandLine(WriteConfig(Path("DOOR.SYS")));
}

void DoorHarness::PrepareCaller(bool remote) {
  std::vector<std::string> lines = DoorSysLines();
  // The first line names the port; COM0: stands for a local call.
  if (!remote) lines[0] = "COM0:";
  PrepareDoorSys(lines);
}

const Screen& DoorHarness::screen() const { return LocalScreen(); }

std::string DoorHarness::ScreenDump() const {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) dump += LocalScreen().RowText(row) + "\n";
  return dump;
}
