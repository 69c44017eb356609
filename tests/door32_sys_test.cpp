/*
 * Checks how a DOOR32.SYS file becomes door state and how it is written back. The tests start from
 * one stock set of eleven lines, change what matters, and run the reader through the harness,
 * which reports whether the door ended on an error. Results are then read from the global `door`,
 * the harness port and console, the error log and the screen. The write test has to read first,
 * because the writer depends on the path and state that reading leaves in `door`.
 */
#include "dropfile/door32_sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfile/put_sys.h"
#include "platform/command_line.h"
#include "startup/door_init.h"
#include "state/door_state.h"
#include "tests/support/door_harness.h"
#include "tests/support/scoped_env.h"

namespace {

using Lines = std::vector<std::string>;

// What a board on Linux writes for a telnet caller: type, handle, speed,
// software, record, real name, alias, level, minutes, emulation, node.
Lines Door32Lines() {
  return {"2", "5", "115200", "Example BBS v1.12", "17", "Jane Roe", "Jroe", "30", "45", "1", "3"};
}

// The end follows the last line too, so a text without a final line end has to be spelled out by
// hand.
std::string Join(const Lines& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

Lines TenLines() {
  Lines lines = Door32Lines();
  lines.pop_back();
  return lines;
}

// The file is stored in lower case but named in upper case, so a successful read also proves that
// the lookup ignores case. True means the reader ended the door.
bool Read(DoorHarness& h, const std::string& text) {
  h.WriteFile("door32.sys", text);
  door.dropFilePath = "DOOR32.SYS";
  return h.RunTrapped(ReadDoor32Sys);
}

}  // namespace

TEST(Door32SysReader, FieldsWhateverTheLineEnds) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    DoorHarness h;
    // The stock lines say type 2 with handle 5, so that descriptor must exist as a socket or the
    // read would end with error 68.
    h.port.handles[5] = HandleKind::kSocket;
    door.startMinutes = 600;
    Lines lines = Door32Lines();
    // Blanks around the real name must be gone from userName.
    lines[5] = "  Jane Roe ";
    lines.push_back("a twelfth line the door ignores");
    ASSERT_FALSE(Read(h, Join(lines, end)));
    EXPECT_EQ(door.door32Read, 1);
    EXPECT_EQ(door.connectSpeed, "115200");
    EXPECT_EQ(door.userRecordNumber, 17);
    EXPECT_EQ(door.userName, "Jane Roe");
    EXPECT_EQ(door.aliasName, "Jroe");
    EXPECT_EQ(door.securityLevel, 30);
    EXPECT_EQ(door.minutesLeft, 45);
    EXPECT_EQ(door.graphicsOn, -1);
    EXPECT_EQ(door.nodeNumber, 3);
    EXPECT_EQ(door.screenOn, -1);
    EXPECT_EQ(door.callTimeMinutes, 600);  // logged on when the door started
    EXPECT_EQ(door.comPort, 1);
    EXPECT_EQ(h.port.usedHandle, 5);
    // Fields the file does not carry keep their start values.
    EXPECT_EQ(door.userCity, "");
    EXPECT_EQ(door.timesOn, 0);
  }
}

TEST(Door32SysReader, Emulation) {
  // Numbers above zero turn graphics on, held as -1; zero, a negative number and plain text leave
  // it off.
  for (const auto& [line, graphics] : std::vector<std::pair<std::string, int>>{
           {"0", 0}, {"1", -1}, {"2", -1}, {"4", -1}, {"-1", 0}, {"ANSI", 0}}) {
    SCOPED_TRACE(line);
    DoorHarness h;
    Lines lines = Door32Lines();
    // Type 0 lets the read succeed without a descriptor being set up in the harness port.
    lines[0] = "0";
    lines[9] = line;
    ASSERT_FALSE(Read(h, Join(lines, "\r\n")));
    EXPECT_EQ(door.graphicsOn, graphics);
  }
}

// Boards on Linux fill the line type and handle loosely; the first rule
// that fits picks the caller's line.
TEST(Door32SysReader, TheCallersLine) {
  // The rows pin the order of the rules. A usable handle beats ZELKVON_COM1; a closed or negative
  // handle falls back to it; with neither, type 0 is a local call and types 1 and 2 end with error
  // 68. An open handle of the wrong kind also ends with 68, even when stdio is named.
  struct Case {
    const char* name;
    const char* type;
    const char* handle;
    HandleKind kind;   // what descriptor `handle` is in the door
    const char* com1;  // ZELKVON_COM1, nullptr when unset
    int error;         // 0: read succeeds
    bool local;
    int usedHandle;
  } cases[] = {
      {"telnet socket handed down", "2", "5", HandleKind::kSocket, nullptr, 0, false, 5},
      {"serial terminal handed down", "1", "7", HandleKind::kTerminal, nullptr, 0, false, 7},
      {"a handle wins over ZELKVON_COM1", "2", "5", HandleKind::kSocket, "stdio", 0, false, 5},
      {"handle of a regular file", "2", "4", HandleKind::kOther, "stdio", 68, false, -1},
      {"type 2, handle -1, stdio named", "2", "-1", HandleKind::kClosed, "stdio", 0, false, -1},
      {"type 2, closed handle, stdio named", "2", "9", HandleKind::kClosed, "stdio", 0, false, -1},
      {"type 2, handle 0 a pseudo-terminal", "2", "0", HandleKind::kTerminal, nullptr, 0, false, 0},
      {"type 0 on standard input", "0", "0", HandleKind::kTerminal, "stdio", 0, false, -1},
      {"type 0, nothing named: local", "0", "0", HandleKind::kClosed, nullptr, 0, true, -1},
      {"type 2, handle -1, nothing named", "2", "-1", HandleKind::kClosed, nullptr, 68, false, -1},
      {"type 1, closed handle, nothing named", "1", "6", HandleKind::kClosed, nullptr, 68, false,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv com1("ZELKVON_COM1", c.com1);
    DoorHarness h;
    h.port.handles[std::stoi(c.handle)] = c.kind;
    Lines lines = Door32Lines();
    lines[0] = c.type;
    lines[1] = c.handle;
    const bool ended = Read(h, Join(lines, "\r\n"));
    EXPECT_EQ(ended, c.error != 0);
    // Any nonzero `error` is checked as 68, so a row expecting another code needs this branch
    // extended.
    if (c.error) {
      EXPECT_NE(h.ReadFile("JAMBIK.ERR").find("ERROR #  68 "), std::string::npos);
      EXPECT_NE(h.ScreenDump().find("Device unavailable"), std::string::npos) << h.ScreenDump();
      continue;
    }
    EXPECT_EQ(door.connectSpeed, c.local ? "LOCAL" : "115200");
    EXPECT_EQ(door.comPort, c.local ? 0 : 1);
    // -1 means no inherited handle was taken over, which holds for local calls and for a line
    // named by ZELKVON_COM1.
    EXPECT_EQ(h.port.usedHandle, c.usedHandle);
    // The door's own standard input as the line: no sysop's screen drawn there.
    EXPECT_EQ(h.console.detaches, c.usedHandle >= 0 && c.usedHandle <= 2 ? 1 : 0);
  }
}

TEST(Door32SysReader, FailureEnds) {
  // 40000 and 99999 both exceed 32767, the top of a signed 16-bit number, and give error 6. The
  // ten-line file gives 62 although no handle is set up, so missing lines are reported before the
  // caller's line is chosen.
  struct Case {
    const char* name;
    std::string content;
    const char* logged;
  } cases[] = {
      {"ten lines", Join(TenLines(), "\r\n"), "ERROR #  62 "},
      {"a level beyond 16 bits",
       "0\r\n0\r\n115200\r\nBBS\r\n1\r\nA\r\nB\r\n40000\r\n9\r\n1\r\n1\r\n", "ERROR #  6 "},
      {"a handle beyond 16 bits", "2\n99999\n115200\nBBS\n1\nA\nB\n10\n9\n1\n1\n", "ERROR #  6 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    EXPECT_TRUE(Read(h, c.content));
    EXPECT_NE(h.ReadFile("JAMBIK.ERR").find(c.logged), std::string::npos)
        << h.ReadFile("JAMBIK.ERR");
  }
}

TEST(Door32SysWriter, OnlyTheMinutesChangeAndTheLineEndsStay) {
  const std::vector<std::string> texts = {
      Join(Door32Lines(), "\r\n"),
      Join(Door32Lines(), "\n"),
      // Mixed ends, blanks kept, no end on the last line, lines past the eleventh.
      "0\r\n-1\n57600\r\nBoard \xE2\x80\x94 v2\n 17 \r\nJane Roe\r\nJroe\r\n30\n  45 "
      "\r\n1\r\n3\r\nextra\r\nmore",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // No descriptor is set up here, so the named port is what lets the type 2 texts be read.
    ScopedEnv com1("ZELKVON_COM1", "stdio");
    DoorHarness h;
    ASSERT_FALSE(Read(h, text));
    door.timeLeftNow = 7;
    ASSERT_FALSE(h.Run(PutSys));
    EXPECT_FALSE(h.Exists("DOOR32.SYS")) << "the board's own file name is kept";
    std::string expected = text;
    // The first "45" must be the one on the minutes line, so new sample texts may not contain it
    // earlier.
    const size_t at = expected.find("45");
    // The replaced span runs from line end to line end, so "  45 " becomes a bare "7" and loses
    // its blanks, while the line end itself stays.
    const size_t lineStart = expected.find_last_of("\r\n", at) + 1;
    const size_t lineEnd = expected.find_first_of("\r\n", at);
    expected.replace(lineStart, lineEnd - lineStart, "7");
    EXPECT_EQ(h.ReadFile("door32.sys"), expected);
    // Clearing the state makes sure the 7 below comes from the file and not from the earlier run.
    door = DoorState{};
    ASSERT_FALSE(Read(h, h.ReadFile("door32.sys")));
    EXPECT_EQ(door.minutesLeft, 7);
  }
}

TEST(Door32SysReader, ChosenByTheEndOfThePathInAnyCase) {
  ScopedEnv com1("ZELKVON_COM1", nullptr);
  DoorHarness h;
  Lines lines = Door32Lines();
  // Type 0 with no port named gives the local call expected below.
  lines[0] = "0";
  h.WriteFile("Door32.Sys", Join(lines, "\r\n"));
  SetCommandLine(h.WriteConfig("  " + h.Path("door32.sys") + " "));
  ASSERT_FALSE(h.Run(DoorInit));
  EXPECT_EQ(door.door32Read, 1);
  // DOOR32.SYS must not be handed to the DOOR.SYS reader.
  EXPECT_EQ(door.doorSysRead, 0);
  EXPECT_EQ(door.localMode, 1);
  EXPECT_EQ(door.userName, "Jane Roe");
}
