// The settings file zelkvon.ini in the door directory, as telnetd and boards
// that scrub the environment leave a sysop only it: its settings reach the
// call, the environment overrides them, and a mistake in it stops the door
// before anything else with the file, the line and the key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "tests/support/game_support.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

// U+2550, the double line of the table's boxes, as UTF-8; CP437 sends 0xCD.
const std::string kUtf8Box = "\xE2\x95\x90";

struct SettingsDoor {
  SettingsDoor() {
    CopyDisplayFiles(files);
    files.WriteFile("DOOR.SYS", ScratchDir::JoinLines(ScratchDir::DoorSysLines()));
    config = files.WriteConfig(files.Path("DOOR.SYS"));
  }
  std::string Dir() const { return files.Path("").substr(0, files.Path("").size() - 1); }
  // The caller's bytes up to the game's table, with `env` added.
  std::string TableSent(const std::vector<std::string>& env) {
    PtyDoor::Options options = PtyDoor::For(files.Path(""), config);
    options.env = env;
    PtyDoor run(options);
    EXPECT_TRUE(run.WaitFor("uit Game: ", 20)) << run.received();
    return run.received();
  }

  ScratchDir files;
  std::string config;
};

TEST(SettingsFile, ItsCharsetReachesTheCallAndTheEnvironmentOverridesIt) {
  SettingsDoor door;
  door.files.WriteFile("zelkvon.ini", "; the callers use PuTTY\r\ncharset = utf8\r\n");
  // Nothing in the environment: the file's setting holds.
  EXPECT_NE(door.TableSent({"ZELKVON_CHARSET="}).find(kUtf8Box), std::string::npos);
  // The environment's own value wins over the file's.
  const std::string cp437 = door.TableSent({"ZELKVON_CHARSET=cp437"});
  EXPECT_EQ(cp437.find(kUtf8Box), std::string::npos);
  EXPECT_NE(cp437.find("\xCD\xCD"), std::string::npos);
}

TEST(SettingsFile, CheckShowsWhatTheFileSets) {
  SettingsDoor door;
  door.files.WriteFile("zelkvon.ini", "output = diff\ncharset = auto\n");
  const CommandRun run = RunDoor({"--check", door.config}, door.Dir());
  EXPECT_NE(run.out.find("ok    settings " + door.files.Path("zelkvon.ini") +
                         ": output = diff; charset = auto\n"),
            std::string::npos)
      << run.out;
}

struct BadFile {
  const char* name;
  const char* text;
  const char* said;  // after "zelkvon: {dir}/zelkvon.ini:"
};

const BadFile kBadFiles[] = {
    {"UnknownKey", "charset = utf8\nspeed = 2400\n", "2: speed: not a setting (charset, output"},
    {"BadValue", "charset = latin1\n", "1: charset: \"latin1\" is not cp437, utf8 or auto"},
    {"BadTelnet", "telnet = off\n", "1: telnet: \"off\" is not 0 or 1"},
    {"EmptyDevice", "com2 =\n", "1: com2: needs a device's path or stdio"},
    {"Twice", "output = diff\n\noutput = exact\n", "3: output: set twice (first on line 1)"},
    {"Section", "[door]\ncharset = utf8\n", "1: [door]: no section headers here"},
    {"NotASetting", "charset utf8\n", "1: not a [section], a key = value or a comment"},
};

void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

class SettingsFileMistake : public ::testing::TestWithParam<BadFile> {};

TEST_P(SettingsFileMistake, StopsTheDoorFirstNamingFileLineAndKey) {
  SettingsDoor door;
  door.files.WriteFile("zelkvon.ini", GetParam().text);
  const std::string dropFile = door.files.ReadFile("DOOR.SYS");
  const CommandRun run = RunDoor({door.config}, door.Dir());
  EXPECT_EQ(run.status, kExitConfigurationError) << run.err;
  EXPECT_EQ(run.err.rfind("zelkvon: " + door.files.Path("zelkvon.ini") + ":" + GetParam().said, 0),
            0u)
      << run.err;
  // Nothing of the call began: no log line, the drop file as the board wrote it.
  EXPECT_FALSE(door.files.Exists("JAMBIK.ERR"));
  EXPECT_EQ(door.files.ReadFile("DOOR.SYS"), dropFile);

  // --check says the same and fails.
  const CommandRun check = RunDoor({"--check", door.config}, door.Dir());
  EXPECT_EQ(check.status, kExitRunTimeError);
  EXPECT_NE(
      check.out.find("FAIL  settings: " + door.files.Path("zelkvon.ini") + ":" + GetParam().said),
      std::string::npos)
      << check.out;
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileMistake, ::testing::ValuesIn(kBadFiles),
                         [](const auto& run) { return std::string(run.param.name); });

}  // namespace
