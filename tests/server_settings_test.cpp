// The server's settings, its check, and the node claims that keep two
// servers (or a server and its orphaned doors) off each other's nodes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/check.h"
#include "server/node_claim.h"
#include "server/settings.h"
#include "tests/support/door_harness.h"
#include "tests/support/game_support.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string kGood =
    "[server]\n"
    "door    = /srv/zelkvon          ; the door directory\n"
    "nodes   = 1-64\n"
    "rlogin  = 127.0.0.1:2513\n"
    "telnet  = 0.0.0.0:2323\n"
    "tag     = ZV\n"
    "minutes = 60\n"
    "per_address = 4\n"
    "proxy_from  = 127.0.0.1\n"
    "user    = bbs\n"
    "\n"
    "[board ABC]\n"
    "secret  = s3cret-abc\n"
    "from    = 192.0.2.0/24, 127.0.0.1\n"
    "order   = synchronet\n"
    "minutes = 30\n"
    "\n"
    "[board XYZ]\n"
    "secret  = s3cret-xyz\n"
    "from    = ::1\n"
    "order   = bsd\n";

// Reads in two stages, as the server does with a file's text: a line that is not INI stops it with
// a single problem, while the settings stage can add several. Problems are appended, so callers
// start with an empty list.
bool Parse(const std::string& text, ServerSettings& s, std::vector<std::string>& problems) {
  IniFile ini;
  std::string problem;
  if (!ParseIniText("server.ini", text, ini, problem)) {
    problems.push_back(problem);
    return false;
  }
  return ParseServerSettings(ini, s, problems);
}

// Ends every line with a newline, which lets a test search for a message together with its end.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ServerSettings, TheIssuesExampleReadsWhole) {
  ServerSettings s;
  std::vector<std::string> problems;
  ASSERT_TRUE(Parse(kGood, s, problems)) << Joined(problems);
  EXPECT_EQ(s.door, "/srv/zelkvon");
  EXPECT_EQ(s.firstNode, 1);
  EXPECT_EQ(s.lastNode, 64);
  // Both listeners are optional settings, so they must be known to be there before they are
  // dereferenced below.
  ASSERT_TRUE(s.rlogin && s.telnet);
  EXPECT_EQ(EndpointText(*s.rlogin), "127.0.0.1:2513");
  EXPECT_EQ(EndpointText(*s.telnet), "0.0.0.0:2323");
  EXPECT_EQ(s.tag, "ZV");
  EXPECT_EQ(s.perAddress, 4);
  EXPECT_EQ(s.user, "bbs");
  ASSERT_EQ(s.boards.size(), 2u);
  EXPECT_EQ(s.boards[0].tag, "ABC");
  EXPECT_EQ(s.boards[0].secret, "s3cret-abc");
  // The order decides which handshake name carries the secret: synchronet puts it in the client
  // user, bsd in the server user.
  EXPECT_EQ(s.boards[0].field, SecretField::kClientUser);
  EXPECT_EQ(s.boards[0].minutes, 30);
  EXPECT_EQ(s.boards[1].field, SecretField::kServerUser);
  // Where a board gives no minutes, the server's stand.
  EXPECT_EQ(s.boards[1].minutes, 60);
}

// Gives the good settings with one text swapped. If `from` is no longer in them the check fails
// and names it, and replace then throws, so a case cannot quietly test the unchanged text.
std::string With(const std::string& from, const std::string& to) {
  std::string text = kGood;
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ServerSettings, EachMistakeNamesTheFileLineAndKey) {
  struct Case {
    const char* name;
    std::string text;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"unknown key", With("tag     = ZV\n", "tag = ZV\ncolour = red\n"),
       "server.ini:7: colour: not a setting of [server]"},
      {"unknown board key", With("order   = bsd\n", "order   = bsd\nsecrets = x\n"),
       "server.ini:22: secrets: not a setting of [board XYZ]"},
      {"malformed listener", With("127.0.0.1:2513", "127.0.0.1"),
       "server.ini:4: rlogin: an address and port (127.0.0.1:2513, [::1]:2513) is wanted, not "
       "\"127.0.0.1\""},
      {"malformed from", With("192.0.2.0/24,", "192.0.2.0/33,"),
       "server.ini:14: from: \"192.0.2.0/33\" is not an address or network (192.0.2.0/24)"},
      {"malformed proxy_from", With("proxy_from  = 127.0.0.1", "proxy_from  = localhost"),
       "server.ini:9: proxy_from: \"localhost\" is not an address or network (192.0.2.0/24)"},
      {"board without a secret", With("secret  = s3cret-xyz\n", ""),
       "server.ini:18: [board XYZ]: no secret"},
      {"empty secret", With("secret  = s3cret-xyz\n", "secret =\n"),
       "server.ini:19: secret: the secret is empty"},
      {"two boards, one secret", With("s3cret-xyz", "s3cret-abc"),
       "server.ini:18: [board XYZ]: secret: the same as [board ABC]'s; every board needs its own"},
      {"two boards, one tag", With("[board XYZ]", "[board ABC]"),
       "server.ini:18: [board ABC]: a second board with this tag"},
      {"board without from", With("from    = ::1\n", ""),
       "server.ini:18: [board XYZ]: no from: the addresses it calls from"},
      {"bad order", With("order   = bsd", "order   = wwiv"),
       "server.ini:21: order: synchronet or bsd is wanted, not \"wwiv\""},
      {"bad nodes", With("1-64", "64-1"),
       "server.ini:3: nodes: a node number or a range (1-64) within 1 to 32767 is wanted, not "
       "\"64-1\""},
      {"relative door", With("/srv/zelkvon", "srv"),
       "server.ini:2: door: the door directory's absolute path is wanted"},
      {"long tag", With("tag     = ZV", "tag = TOOLONGTAG"),
       "server.ini:6: tag: 1 to 8 letters and digits are wanted, not \"TOOLONGTAG\""},
      {"bad board tag", With("[board XYZ]", "[board X-Z]"),
       "server.ini:18: [board X-Z]: a board's tag is 1 to 8 letters and digits: [board ABC]"},
      {"key twice", With("minutes = 60\n", "minutes = 60\nminutes = 61\n"),
       "server.ini:8: minutes: given twice in [server]"},
      {"minutes zero", With("minutes = 60", "minutes = 0"),
       "server.ini:7: minutes: a whole number from 1 to 32767 is wanted, not \"0\""},
      {"unknown section", With("[board XYZ]", "[boards XYZ]"),
       "server.ini:18: [boards XYZ]: not a section of the server's settings"},
      {"no listener", With("rlogin  = 127.0.0.1:2513\ntelnet  = 0.0.0.0:2323\n", ""),
       "server.ini:1: [server]: no listener: rlogin, telnet or both are wanted"},
      {"not INI", With("nodes   = 1-64", "nodes 1-64"),
       "server.ini:3: not a [section], a key = value or a comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerSettings s;
    std::vector<std::string> problems;
    EXPECT_FALSE(Parse(c.text, s, problems));
    // Other problems may stand beside the expected one, but the newline makes sure that its
    // message ends where the case says.
    EXPECT_NE(Joined(problems).find(std::string(c.problem) + "\n"), std::string::npos)
        << Joined(problems);
    // No complaint ever repeats a secret.
    EXPECT_EQ(Joined(problems).find("s3cret"), std::string::npos) << Joined(problems);
  }
}

// Only the permission for others matters: 0640, readable by the group, passes and 0644 does not.
// The modes are set outright so that the umask of whoever runs the test has no say.
TEST(ServerSettings, AFileOthersMayReadIsAnErrorAndNamesTheFile) {
  ScratchDir dir;
  dir.WriteFile("server.ini", kGood);
  const std::string path = dir.Path("server.ini");
  ServerSettings s;
  std::vector<std::string> problems;
  chmod(path.c_str(), 0640);
  EXPECT_TRUE(ReadServerSettings(path, s, problems)) << Joined(problems);
  chmod(path.c_str(), 0644);
  problems.clear();
  EXPECT_FALSE(ReadServerSettings(path, s, problems));
  EXPECT_EQ(Joined(problems),
            path + ": others may read it, and it holds the boards' secrets (chmod o-rwx)\n");
  // The file is still 0644 here: telling what kind of file it is does not depend on its passing
  // the permission check.
  EXPECT_TRUE(IsServerSettings(path));
  dir.WriteFile("NODE1.CFG", "/bbs/node1/DOOR.SYS\nBoard\nA\nB\n");
  EXPECT_FALSE(IsServerSettings(dir.Path("NODE1.CFG")));
}

// Swaps in values that hold on the machine running the test: a real door directory, without the
// last character of Path(""), and the user nobody, which must exist there. The open telnet address
// and the five-letter secret are there to draw warnings, and warnings alone still give 0.
TEST(ServerSettings, CheckTellsAServersSettingsFromANodesAndChecksTheDoorDirectory) {
  DoorHarness door;
  CopyDisplayFiles(door);
  ScratchDir dir;
  std::string text = With("0.0.0.0:2323", "192.0.2.1:2323");
  text.replace(text.find("/srv/zelkvon"), 12, door.Path("").substr(0, door.Path("").size() - 1));
  text.replace(text.find("user    = bbs\n"), 14, "user = nobody\n");
  text.replace(text.find("s3cret-xyz"), 10, "short");
  dir.WriteFile("server.ini", text);
  chmod(dir.Path("server.ini").c_str(), 0600);
  std::vector<std::string> lines;
  EXPECT_EQ(CheckNode(dir.Path("server.ini"), lines), 0) << Joined(lines);
  const std::string all = Joined(lines);
  for (const std::string& expected : {
           "ok    server settings " + dir.Path("server.ini") + ": [server] and 2 boards read",
           std::string("ok    rlogin listener: 127.0.0.1:2513\n"),
           std::string("warn  telnet listener: 192.0.2.1:2323: reachable from other networks"),
           std::string("ok    board ABC: synchronet order, 30 minutes a call\n"),
           std::string("warn  board XYZ: bsd order, 60 minutes a call; its secret is short"),
           std::string("ok    user nobody: "),
           std::string("ok    display files: "),
           std::string("ok    score list "),
       }) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  }
  EXPECT_EQ(all.find("s3cret"), std::string::npos);
  // The warning itself uses the word "short", so the second board's secret can only be looked for
  // at the end of a line.
  EXPECT_EQ(all.find("short\n"), std::string::npos);

  // With 0604 others may read the file, and that turns the result into 1 with a FAIL line.
  chmod(dir.Path("server.ini").c_str(), 0604);
  lines.clear();
  EXPECT_EQ(CheckNode(dir.Path("server.ini"), lines), 1);
  EXPECT_NE(Joined(lines).find("FAIL  server settings"), std::string::npos) << Joined(lines);
}

// ClaimNode returns false in two ways: with `problem` empty the node is busy, and with a text in
// it something went wrong. The hold must belong to the open lock file and not to the process,
// since a second claim is refused within this very process and a forked child keeps the node.
TEST(NodeClaim, ANodeIsHeldOnceAcrossProcessesAndByTheDoorThatInheritsIt) {
  ScratchDir dir;
  const std::string door = dir.Path("door");
  mkdir(door.c_str(), 0755);
  NodeClaim first;
  NodeClaim second;
  std::string problem;
  ASSERT_TRUE(ClaimNode(door, 1, first, problem)) << problem;
  struct stat st {};
  ASSERT_EQ(stat((door + "/nodes/1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Another open of the same lock (another server) is turned away without a problem.
  EXPECT_FALSE(ClaimNode(door, 1, second, problem));
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(ClaimNode(door, 2, second, problem)) << problem;
  // Frees node 2 so that `second` is empty again for the tries at node 1 below.
  ReleaseNode(second);

  // A child that inherits the descriptor keeps the node after the server's
  // copy is gone, until it ends.
  int ready[2];
  // The child reports on `ready` that it runs, then waits on `finish` until the parent closes it.
  int finish[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(finish), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // Without this the child would hold a write end of `finish` itself, and its read would never
    // see the end of the pipe.
    close(finish[1]);
    char byte = 0;
    [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
    n = read(finish[0], &byte, 1);
    // Leaves without the exit handlers and buffered output copied from the test process, which are
    // the parent's to run and flush.
    _exit(0);
  }
  // With the parent's copy of this end closed, a child that dies early makes the read below return
  // 0 and fail instead of hanging.
  close(ready[1]);
  close(finish[0]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  // Comes only after the child's byte, so the child surely has its copy of the descriptor.
  // Releasing drops the server's hold and must leave the child's in place.
  ReleaseNode(first);
  EXPECT_FALSE(ClaimNode(door, 1, second, problem));
  close(finish[1]);
  int status = 0;
  // Closing `finish` lets the child end, but the node is free only once its descriptors are gone;
  // waiting for it keeps the next claim from racing with that.
  waitpid(child, &status, 0);
  EXPECT_TRUE(ClaimNode(door, 1, second, problem)) << problem;
  ReleaseNode(second);
  close(ready[0]);

  // A folder that cannot be made is a problem, not a busy node.
  dir.WriteFile("plain", "x");
  // "plain" is a file, so no nodes folder can be made beneath it.
  EXPECT_FALSE(ClaimNode(dir.Path("plain"), 1, second, problem));
  EXPECT_NE(problem, "");
}

TEST(NodeClaim, TheNodesFilesNameTheCallAndItsSocket) {
  ScratchDir dir;
  const std::string door = dir.Path("door");
  mkdir(door.c_str(), 0755);
  NodeClaim claim;
  std::string problem;
  ASSERT_TRUE(ClaimNode(door, 7, claim, problem));
  const std::string config = WriteNodeFiles(claim, {"ALICE@ABC", "ABC", "57600", 9, 30}, problem);
  ASSERT_EQ(config, door + "/nodes/7/NODE.CFG") << problem;
  EXPECT_EQ(dir.ReadFile("door/nodes/7/NODE.CFG"),
            door + "/nodes/7/DOOR32.SYS\r\nABC\r\nZelk Vondo\r\nServer\r\n");
  EXPECT_EQ(
      dir.ReadFile("door/nodes/7/DOOR32.SYS"),
      "2\r\n9\r\n57600\r\nZelk Vondo server\r\n0\r\nALICE@ABC\r\nALICE@ABC\r\n10\r\n30\r\n1\r\n"
      "7\r\n");
  ReleaseNode(claim);
}

}  // namespace
