// The game server end to end: the built door run with --serve, real
// clients nobody here wrote (Debian's rlogin and telnet, in tmux) and a
// scripted RLogin client where only the bytes matter.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_support.h"
#include "tests/support/pty_console.h"
#include "tests/support/pty_door.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/server_run.h"
#include "tests/support/text.h"
#include "tests/support/tmux_terminal.h"

namespace {

using namespace std::string_literals;

// The whole prompt with its closing colon, so a match means the line was drawn to its end and the
// game is ready for a key.
const std::string kMenu = "(B)et (I)nstructions (H)igh Scores (R)edraw Screen (Q)uit Game:";
// Goes both into the settings and into the callers' handshakes. The tests also search the logs for
// it, so it must be a text that no log line would hold by chance.
const std::string kSecret = "s3cret-abc";

// A door directory with the display files and a server's settings beside it.
class ServerTest : public ::testing::Test {
 protected:
  ServerTest() { LayOutDoor(dir_); }

  std::string Door() const { return dir_.Path("door"); }

  // The settings: `server` lines go into [server] after the door and the
  // listeners, then the boards.
  std::string Settings(const std::string& server = "nodes = 1-4\n",
                       const std::string& boards = "[board ABC]\nsecret = " + kSecret +
                                                   "\nfrom = 127.0.0.1\nminutes = 30\n") {
    dir_.WriteFile("server.ini", "[server]\ndoor = " + Door() +
                                     "\nrlogin = 127.0.0.1:0\ntelnet = 127.0.0.1:0\n" + server +
                                     "\n" + boards);
    // The server refuses settings that others may read and exits 2, so without this no test here
    // would get a running server.
    chmod(dir_.Path("server.ini").c_str(), 0600);
    return dir_.Path("server.ini");
  }

  std::string CallLog() const { return dir_.ReadFile("door/ZELKVON.LOG"); }

  // RLogin sends two user names. The secret travels as the client's own (-i) and the caller's name
  // as the one on the server (-l); swapped, the server finds no board for the call.
  static std::string Rlogin(const std::string& secret, const std::string& name, int port) {
    return "rlogin -i " + secret + " -l " + name + " -p " + std::to_string(port) + " 127.0.0.1";
  }

  ScratchDir dir_;
};

// One hand of 10 and the quit, typed into a real client's terminal.
void PlayAHandAndQuit(const TmuxTerminal& caller) {
  // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on to
  // its own waits and fails there as well.
  ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.Screen();
  caller.Type("b");
  ASSERT_TRUE(caller.WaitFor("Amount of Wager:")) << caller.Screen();
  caller.Type("10");
  // The menu was on the screen before the bet too, so the hand count is awaited first: it shows
  // that the hand was really played before the quit is typed.
  ASSERT_TRUE(caller.WaitFor("Hands Played: 1")) << caller.Screen();
  ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.Screen();
  caller.Type("q");
  ASSERT_TRUE(caller.WaitFor("Would you like to see the Top Ten List? [Y/n] >")) << caller.Screen();
  caller.Type("n");
  ASSERT_TRUE(caller.WaitFor("[exited ")) << caller.Screen();
}

TEST_F(ServerTest, ABoardsCallerPlaysOverRloginAndIsOnTheListAsNameAtTag) {
  ServerRun server(Settings());
  const int port = server.Port("rlogin");
  ASSERT_GT(port, 0) << server.Log();
  TmuxTerminal caller(dir_.Path(""), Rlogin(kSecret, "ALICE", port));
  PlayAHandAndQuit(caller);
  // The client can be gone before the server has logged the end of the call. The list and the drop
  // file are read only after this line, when the door has finished writing them.
  ASSERT_TRUE(server.WaitForLog(" ended after ")) << server.Log();
  const std::string list = dir_.ReadFile("door/ZELKVON.BUL");
  EXPECT_NE(list.find(",ALICE@ABC\r\n"), std::string::npos) << list;
  EXPECT_NE(dir_.ReadFile("door/ZELKVON.BLT").find("ALICE@ABC"), std::string::npos);
  // Node 1's files: the caller's name, the board's minutes, the socket.
  const std::vector<std::string> drop = CrLfLines(dir_.ReadFile("door/nodes/1/DOOR32.SYS"));
  // Index n holds line n + 1 of DOOR32.SYS: 0 is the line type (2 for telnet), 5 the caller's
  // name, 8 the minutes left and 10 the node.
  ASSERT_EQ(drop.size(), 11u);
  EXPECT_EQ(drop[0], "2");
  EXPECT_EQ(drop[5], "ALICE@ABC");
  // The board grants 30 minutes, and the door writes the file back at the end of the call, so a
  // hand that ran into the next minute leaves 29.
  EXPECT_TRUE(drop[8] == "30" || drop[8] == "29") << drop[8];
  EXPECT_EQ(drop[10], "1");
  const std::string log = CallLog();
  EXPECT_EQ(LogLines(log, "accept 127.0.0.1 rlogin board ABC caller ALICE@ABC node 1 pid ").size(),
            1u)
      << log;
  EXPECT_EQ(LogLines(log, "end 127.0.0.1 board ABC caller ALICE@ABC node 1: ended after ").size(),
            1u)
      << log;
  // The same lines on standard error, and never the secret in either.
  EXPECT_NE(server.Log().find("accept 127.0.0.1 rlogin board ABC caller ALICE@ABC"),
            std::string::npos);
  EXPECT_EQ(log.find(kSecret), std::string::npos);
  EXPECT_EQ(server.Log().find(kSecret), std::string::npos);
  EXPECT_FALSE(dir_.Exists("door/JAMBIK.ERR")) << dir_.ReadFile("door/JAMBIK.ERR");

  // The bytes themselves, as a board's client gets them: the acknowledgement,
  // then the game's own (start-up's clear screen and the game's, for a caller
  // not yet known to have ANSI, then the ANSI query), and never a request for
  // the window size, the urgent byte 0x80 that would make a client send its
  // size into the game.
  std::vector<ScriptedCall> calls(1);
  calls[0].port = port;
  calls[0].secret = kSecret;
  calls[0].name = "BOB";
  // Keeps the call at the menu with its socket open until Release, so the socket can be examined
  // below while the call is in progress.
  calls[0].hold = true;
  CallerSwarm swarm;
  swarm.Start(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllHeldOrOver, 30)) << server.Log();
  ASSERT_EQ(calls[0].step, ScriptedCall::Step::kHeld) << calls[0].refusal;
  // Seven bytes: the NUL that acknowledges the handshake, two form feeds and the four of the ANSI
  // query. The s suffix is needed because a plain C string would end at the leading NUL and
  // compare as empty.
  EXPECT_EQ(calls[0].received.substr(0, 7), "\0\f\f\x1b[6n"s);
  pollfd urgent{calls[0].fd, POLLPRI, 0};
  EXPECT_EQ(poll(&urgent, 1, 0), 0);
  char byte = 0;
  // With MSG_OOB, Linux answers EINVAL when no urgent byte was ever announced, and EAGAIN when one
  // was announced but has not arrived. Checking errno as well as the -1 tells the two apart.
  EXPECT_EQ(recv(calls[0].fd, &byte, 1, MSG_OOB | MSG_DONTWAIT), -1) << int{byte};
  EXPECT_EQ(errno, EINVAL);  // no urgent data came
  CallerSwarm::Release(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllOver, 60));
  EXPECT_FALSE(calls[0].lostCarrier);
}

TEST_F(ServerTest, AWrongSecretAnUnknownBoardAndAWrongAddressAreRefused) {
  ServerRun server(Settings("nodes = 1-4\n", "[board ABC]\nsecret = " + kSecret +
                                                 "\nfrom = 127.0.0.1\n"
                                                 "[board XYZ]\nsecret = s3cret-xyz\n"
                                                 "from = 192.0.2.0/24\n"));
  const int port = server.Port("rlogin");
  ASSERT_GT(port, 0) << server.Log();
  struct Case {
    const char* name;
    std::string command;
    std::string logged;
  } cases[] = {
      {"wrong secret", Rlogin("s3cret-abX", "ALICE", port), "rlogin: no board has that secret"},
      // The secret where a bsd-order board puts it: no board reads it there.
      {"unknown board", Rlogin("ALICE", kSecret, port), "rlogin: no board has that secret"},
      {"wrong address", Rlogin("s3cret-xyz", "ALICE", port),
       "rlogin board XYZ: not an address it calls from"},
  };
  int refusals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxTerminal caller(dir_.Path(""), c.command);
    EXPECT_TRUE(caller.WaitFor("[exited ")) << caller.Screen();
    EXPECT_NE(caller.Screen().find("Access denied"), std::string::npos) << caller.Screen();
    // The log grows over the three cases, so the wait is for the first, second and then third
    // refusal in all, not for one new line.
    ASSERT_TRUE(server.WaitForLog("refuse 127.0.0.1 ", ++refusals)) << server.Log();
    // The first two cases log the same text, so it is found once after the first and twice after
    // the second. The third has a text of its own and is found once.
    EXPECT_EQ(LogLines(server.Log(), "refuse 127.0.0.1 " + c.logged).size(),
              c.logged == cases[0].logged ? static_cast<size_t>(refusals) : 1u)
        << server.Log();
  }
  EXPECT_EQ(LogLines(CallLog(), "refuse ").size(), 3u) << CallLog();
  for (const std::string& text : {CallLog(), server.Log()}) {
    // The common start of the secrets used here, so this one search covers both boards' secrets
    // and the mistyped one.
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("accept"), std::string::npos) << text;
  }
  // A refused call must not get as far as a node: no drop file was written for the first one.
  EXPECT_FALSE(dir_.Exists("door/nodes/1/DOOR32.SYS"));
}

TEST_F(ServerTest, ATelnetGuestGivesANameAndPlaysWithTheServersTag) {
  ServerRun server(Settings());
  const int port = server.Port("telnet");
  ASSERT_GT(port, 0) << server.Log();
  TmuxTerminal caller(dir_.Path(""), "telnet 127.0.0.1 " + std::to_string(port));
  ASSERT_TRUE(caller.WaitFor("What is your name?")) << caller.Screen();
  // One letter is below the minimum of two, so the server must explain the rule and let the caller
  // try again on the same connection.
  caller.Type("B");
  caller.Press("Enter");
  ASSERT_TRUE(caller.WaitFor("A name is 2 to 25 letters, digits and blanks.")) << caller.Screen();
  caller.Type("Bob Smith");
  caller.Press("Enter");
  PlayAHandAndQuit(caller);
  ASSERT_TRUE(server.WaitForLog(" ended after ")) << server.Log();
  // Telnet brings no board secret, so the guest is listed under ZV, a tag that the settings
  // written here do not contain.
  EXPECT_NE(dir_.ReadFile("door/ZELKVON.BUL").find(",Bob Smith@ZV\r\n"), std::string::npos)
      << dir_.ReadFile("door/ZELKVON.BUL");
  EXPECT_EQ(
      LogLines(CallLog(), "accept 127.0.0.1 telnet board ZV caller Bob Smith@ZV node 1").size(), 1u)
      << CallLog();
}

TEST_F(ServerTest, AGuestWithNoNameInThreeTriesIsLetGo) {
  ServerRun server(Settings());
  const int port = server.Port("telnet");
  TmuxTerminal caller(dir_.Path(""), "telnet 127.0.0.1 " + std::to_string(port));
  // Each answer is shorter than two characters, the last being just Enter, so an empty line must
  // use up a try like any other.
  for (const char* answer : {"x", "7", ""}) {
    ASSERT_TRUE(caller.WaitFor("What is your name?")) << caller.Screen();
    caller.Type(answer);
    caller.Press("Enter");
  }
  ASSERT_TRUE(caller.WaitFor("[exited ")) << caller.Screen();
  ASSERT_TRUE(server.WaitForLog("refuse 127.0.0.1 telnet: no name in 3 tries")) << server.Log();
  EXPECT_EQ(server.Log().find("accept"), std::string::npos);
}

TEST_F(ServerTest, AHandshakeSentAByteASecondIsDroppedAtTenSeconds) {
  ServerRun server(Settings());
  const int port = server.Port("rlogin");
  const double start = SteadySeconds();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  // 27 bytes: a NUL, the ten of the secret, and sixteen for the name, the terminal and their NULs.
  // At one a second it would need far more than the ten seconds allowed. The s suffix keeps the
  // NULs inside the string.
  const std::string handshake = "\0"s + kSecret + "\0SLOW\0ansi/9600\0"s;
  bool closed = false;
  size_t sent = 0;
  for (; sent < handshake.size() && !closed; ++sent) {
    // By now the server may have closed its end. MSG_NOSIGNAL turns the SIGPIPE that would kill
    // the test program into a plain error.
    send(fd, &handshake[sent], 1, MSG_NOSIGNAL);
    pollfd ready{fd, POLLIN, 0};
    // A second between bytes; the server's close ends the wait early.
    if (poll(&ready, 1, 1000) == 1) {
      char byte;
      // Zero is an orderly close and -1 a reset; both mean that the server let go. A byte received
      // would leave the loop running.
      closed = recv(fd, &byte, 1, 0) <= 0;
    }
  }
  close(fd);
  EXPECT_TRUE(closed);
  // The limit covers the handshake as a whole. Were it started afresh by each byte, all 27 would
  // have gone out before any close.
  EXPECT_LT(sent, handshake.size());
  // Half a second of slack below the ten. The check guards against a server that drops a slow
  // caller too early.
  EXPECT_GE(SteadySeconds() - start, 9.5);
  ASSERT_TRUE(server.WaitForLog("drop 127.0.0.1 rlogin: handshake not done in 10 s"))
      << server.Log();
  EXPECT_EQ(server.Log().find("accept"), std::string::npos);
}

TEST_F(ServerTest, SigtermEndsACallInOrderAndTheServerExitsZero) {
  ServerRun server(Settings());
  const int port = server.Port("rlogin");
  TmuxTerminal caller(dir_.Path(""), Rlogin(kSecret, "ALICE", port));
  ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.Screen();
  // Taken while the call is in progress, to compare with the file that the door leaves behind.
  struct stat before {};
  ASSERT_EQ(stat(dir_.Path("door/nodes/1/DOOR32.SYS").c_str(), &before), 0);
  const double start = SteadySeconds();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.WaitExit(15), 0) << server.Log();
  // One second more than the server allows its doors, so a server that waited for a stuck door
  // without limit fails here.
  EXPECT_LT(SteadySeconds() - start, 11);  // the server's own limit is 10 s
  EXPECT_TRUE(caller.WaitFor("[exited ")) << caller.Screen();
  const std::string log = server.Log();
  EXPECT_EQ(LogLines(log, "stop: ending 1 calls").size(), 1u) << log;
  // The door's own hang-up path: it ended of itself and wrote its drop file back.
  EXPECT_EQ(LogLines(log, "caller ALICE@ABC node 1: ended after ").size(), 1u) << log;
  EXPECT_EQ(LogLines(log, "stop: done").size(), 1u) << log;
  struct stat after {};
  ASSERT_EQ(stat(dir_.Path("door/nodes/1/DOOR32.SYS").c_str(), &after), 0);
  // A new inode shows that the door put a new file in place of the old one. Comparing the contents
  // could miss this, as they may be the same.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(CrLfLines(dir_.ReadFile("door/nodes/1/DOOR32.SYS")).size(), 11u);
  EXPECT_FALSE(dir_.Exists("door/JAMBIK.ERR")) << dir_.ReadFile("door/JAMBIK.ERR");
}

// Names start at CALLER1 in each batch, so calls from two batches in one test share names; tell
// them apart by their vector, not by their name in the log.
std::vector<ScriptedCall> Calls(int count, int port, const std::string& secret, bool hold) {
  std::vector<ScriptedCall> calls(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    calls[static_cast<size_t>(i)].port = port;
    calls[static_cast<size_t>(i)].secret = secret;
    calls[static_cast<size_t>(i)].name = "CALLER" + std::to_string(i + 1);
    calls[static_cast<size_t>(i)].hold = hold;
  }
  return calls;
}

// Each round lets a different limit bite. With two nodes and four calls per address the nodes run
// out; with four nodes and two calls per address the address does. The third caller is told the
// same in both.
TEST_F(ServerTest, BeyondTheNodesAndThePerAddressLimitCallersAreToldAllNodesAreBusy) {
  for (const std::string& limits :
       {"nodes = 1-2\nper_address = 4\n"s, "nodes = 1-4\nper_address = 2\n"s}) {
    SCOPED_TRACE(limits);
    ServerRun server(Settings(limits));
    const int port = server.Port("rlogin");
    std::vector<ScriptedCall> calls = Calls(2, port, kSecret, true);
    CallerSwarm swarm;
    swarm.Start(calls);
    ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllHeldOrOver, 30)) << server.Log();
    std::vector<ScriptedCall> third = Calls(1, port, kSecret, false);
    swarm.Start(third);
    ASSERT_TRUE(swarm.RunUntil(third, CallerSwarm::AllOver, 30));
    EXPECT_EQ(third[0].refusal, "All nodes are busy");
    ASSERT_TRUE(server.WaitForLog("busy 127.0.0.1 rlogin")) << server.Log();
    // The two held calls must have survived the refusal of the third, so they are played to their
    // end with their carrier intact. That also frees the nodes before the next round starts a new
    // server on the same directory.
    CallerSwarm::Release(calls);
    ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllOver, 60));
    for (const ScriptedCall& call : calls) EXPECT_FALSE(call.lostCarrier);
  }
}

// A call the server started is a door like a board's own node: the sysop
// in the door directory attaches to it with --console and sees the
// caller's screen row for row, the call named on the status rows, until
// the call ends.
TEST_F(ServerTest, TheSysopAttachesToACallTheServerStartedAndSeesTheCallersScreen) {
  ServerRun server(Settings());
  const int port = server.Port("rlogin");
  std::vector<ScriptedCall> calls = Calls(1, port, kSecret, true);
  CallerSwarm swarm;
  swarm.Start(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllHeldOrOver, 30)) << server.Log();
  ASSERT_EQ(calls[0].step, ScriptedCall::Step::kHeld) << calls[0].refusal;

  // The listing names the call's node configuration; the sysop attaches to that.
  const std::string config = Door() + "/nodes/1/NODE.CFG";
  const CommandRun list = RunDoor({"--console"}, Door());
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("CALLER1@ABC"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find(config), std::string::npos) << list.out;
  PtyConsole console(Door(), {config});
  // Row 24 of the console is its status row. The caller's name there shows that the console is
  // attached to this call before any screens are compared.
  EXPECT_TRUE(console.Until([&] {
    return console.screen.RowText(24).find("CALLER1@ABC") != std::string::npos;
  })) << console.output();
  // What the caller's terminal (libvterm) shows of the bytes it got, the
  // attached console shows too.
  Screen caller;
  // The swarm is not running during this wait, so the caller's socket is drained here. The
  // caller's screen is painted anew from all bytes received so far, and rows 1 to 23 are compared;
  // row 24 is left out because the console keeps its status there.
  const auto sameAsTheCallers = [&] {
    char buffer[8192];
    for (ssize_t n; (n = recv(calls[0].fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      calls[0].received.append(buffer, static_cast<size_t>(n));
    }
    caller = PaintCallerScreen(calls[0].received);
    for (int row = 1; row <= 23; ++row) {
      if (console.screen.RowText(row) != caller.RowText(row)) return false;
    }
    return true;
  };
  EXPECT_TRUE(console.Until(sameAsTheCallers)) << console.output();
  EXPECT_NE(caller.RowText(22).find(kMenu), std::string::npos) << calls[0].received;
  // front() on an empty list would be undefined, but the streamed message is evaluated only when
  // the check fails, and then there is at least one fault.
  EXPECT_TRUE(console.screen.faults().empty()) << console.screen.faults().front();

  // The call plays on to its end with the console attached, and the console lets go.
  CallerSwarm::Release(calls);
  // The call and the console must move on together. The swarm gets slices of 0.05 seconds inside
  // the console's own wait, so neither side goes unread while the other is served.
  EXPECT_TRUE(console.Until(
      [&] {
        swarm.RunUntil(calls, CallerSwarm::AllOver, 0.05);
        return CallerSwarm::AllOver(calls);
      },
      60));
  EXPECT_FALSE(calls[0].lostCarrier);
  EXPECT_EQ(console.WaitExit(), 0);
  EXPECT_NE(console.output().find("The door has ended the call."), std::string::npos)
      << console.output();
}

TEST_F(ServerTest, ADoorThatCrashesFreesItsNodeAndIsLogged) {
  // With a single node, the second call can be answered only if the crash really gave node 1 back.
  ServerRun server(Settings("nodes = 1-1\n"));
  const int port = server.Port("rlogin");
  std::vector<ScriptedCall> calls = Calls(1, port, kSecret, true);
  CallerSwarm swarm;
  swarm.Start(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllHeldOrOver, 30)) << server.Log();
  ASSERT_TRUE(server.WaitForLog("accept ")) << server.Log();
  const std::vector<std::string> accepted = LogLines(server.Log(), "accept ");
  ASSERT_EQ(accepted.size(), 1u);
  // The process number is the last word of the accept line: from "... node 1 pid 4321" the text
  // after the last blank gives 4321.
  const pid_t door = std::atoi(accepted[0].substr(accepted[0].rfind(' ') + 1).c_str());
  // atoi gives 0 for anything but a number, and kill with 0 would signal the test's own process
  // group.
  ASSERT_GT(door, 0);
  // An abort: the sanitizer build turns a SIGSEGV into a report and an exit.
  kill(door, SIGABRT);
  // Signal 6 is SIGABRT. Waiting for this line also makes sure that the server has noticed the
  // death before the next call comes.
  ASSERT_TRUE(server.WaitForLog("node 1: crashed: signal 6")) << server.Log();
  std::vector<ScriptedCall> next = Calls(1, port, kSecret, false);
  swarm.Start(next);
  ASSERT_TRUE(swarm.RunUntil(next, CallerSwarm::AllOver, 60)) << server.Log();
  EXPECT_EQ(next[0].refusal, "");
  EXPECT_FALSE(next[0].lostCarrier);
  EXPECT_TRUE(server.WaitForLog("node 1 pid ", 2)) << server.Log();
}

TEST_F(ServerTest, SighupRereadsTheBoardsWithoutDroppingACall) {
  const std::string settings = Settings();
  ServerRun server(settings);
  const int port = server.Port("rlogin");
  std::vector<ScriptedCall> first = Calls(1, port, kSecret, true);
  CallerSwarm swarm;
  swarm.Start(first);
  ASSERT_TRUE(swarm.RunUntil(first, CallerSwarm::AllHeldOrOver, 30)) << server.Log();
  // Writes over the file the server was started with, so the returned path is the one it already
  // has. Only the secret changes: the old one must stop working and the new one start.
  Settings("nodes = 1-4\n", "[board ABC]\nsecret = n3w-secret\nfrom = 127.0.0.1\n");
  server.Signal(SIGHUP);
  // SIGHUP is handled in the server's own time; a call placed before this line could still be
  // judged by the old secret.
  ASSERT_TRUE(server.WaitForLog("reread: 1 boards")) << server.Log();
  std::vector<ScriptedCall> old = Calls(1, port, kSecret, false);
  std::vector<ScriptedCall> fresh = Calls(1, port, "n3w-secret", false);
  swarm.Start(old);
  swarm.Start(fresh);
  ASSERT_TRUE(swarm.RunUntil(old, CallerSwarm::AllOver, 30));
  EXPECT_EQ(old[0].refusal, "Access denied");
  CallerSwarm::Release(first);
  ASSERT_TRUE(swarm.RunUntil(fresh, CallerSwarm::AllOver, 60));
  ASSERT_TRUE(swarm.RunUntil(first, CallerSwarm::AllOver, 60));
  EXPECT_FALSE(first[0].lostCarrier);
  EXPECT_EQ(fresh[0].refusal, "");
  EXPECT_FALSE(fresh[0].lostCarrier);
  // A broken file on the next reread changes nothing.
  dir_.WriteFile("server.ini", "[server]\nbroken\n");
  server.Signal(SIGHUP);
  ASSERT_TRUE(server.WaitForLog("reread: the boards stay as they were")) << server.Log();
}

TEST_F(ServerTest, ARestartedServerNeverHandsOutANodeAnOrphanedDoorStillHolds) {
  const std::string settings = Settings("nodes = 1-2\n");
  // Held by pointer so that the first server can be taken down in the middle of the test, before
  // the second one starts.
  auto first = std::make_unique<ServerRun>(settings);
  int port = first->Port("rlogin");
  std::vector<ScriptedCall> orphan = Calls(1, port, kSecret, true);
  CallerSwarm swarm;
  swarm.Start(orphan);
  ASSERT_TRUE(swarm.RunUntil(orphan, CallerSwarm::AllHeldOrOver, 30)) << first->Log();
  ASSERT_TRUE(first->WaitForLog("node 1 pid ")) << first->Log();
  // SIGKILL cannot be caught, so the server has no chance to end its calls as it does on SIGTERM,
  // and the door lives on with its caller.
  first->Signal(SIGKILL);
  first->WaitExit(10);
  first.reset();

  ServerRun second(settings);
  // The settings say port 0, so the second server has a port of its own and the number must be
  // asked for again.
  port = second.Port("rlogin");
  std::vector<ScriptedCall> next = Calls(2, port, kSecret, true);
  swarm.Start(next);
  ASSERT_TRUE(swarm.RunUntil(next, CallerSwarm::AllHeldOrOver, 30)) << second.Log();
  ASSERT_TRUE(second.WaitForLog("busy 127.0.0.1 rlogin")) << second.Log();
  // Node 1 is the orphan's: the next call gets node 2, the one after is busy.
  EXPECT_EQ(LogLines(second.Log(), "node 2 pid ").size(), 1u) << second.Log();
  EXPECT_EQ(LogLines(second.Log(), "node 1 pid ").size(), 0u) << second.Log();
  // Each empty() counts as 0 or 1, so the sum says that exactly one of the two was served. Which
  // one is left open, as both calls start together.
  EXPECT_EQ(next[0].refusal.empty() + next[1].refusal.empty(), 1) << second.Log();
  // The orphan plays on to its end; then node 1 is free again.
  CallerSwarm::Release(orphan);
  ASSERT_TRUE(swarm.RunUntil(orphan, CallerSwarm::AllOver, 60));
  EXPECT_FALSE(orphan[0].lostCarrier);
  // One of the `next` calls still holds node 2, so this call can be served only on node 1, which
  // the orphan has just left.
  std::vector<ScriptedCall> last = Calls(1, port, kSecret, false);
  swarm.Start(last);
  ASSERT_TRUE(swarm.RunUntil(last, CallerSwarm::AllOver, 60));
  EXPECT_EQ(last[0].refusal, "");
  ASSERT_TRUE(second.WaitForLog("node 1 pid ")) << second.Log();
  EXPECT_EQ(LogLines(second.Log(), "node 1 pid ").size(), 1u) << second.Log();
  CallerSwarm::Release(next);
  ASSERT_TRUE(swarm.RunUntil(next, CallerSwarm::AllOver, 60));
  EXPECT_NE(dir_.ReadFile("door/ZELKVON.BUL").find(",CALLER1@ABC\r\n"), std::string::npos);
}

TEST_F(ServerTest, StartedAsRootItRunsItsDoorsAsTheUserTheSettingsName) {
  ASSERT_EQ(geteuid(), 0u) << "the tests run as root";
  // The doors run as another user, who must be able to pass through the scratch directory to reach
  // the door directory inside it.
  chmod(dir_.Path("").c_str(), 0755);
  // 65534 is nobody on Debian, the user named in the settings below. The server and its doors
  // write here after giving up root, so the directory must be theirs.
  ASSERT_EQ(chown(Door().c_str(), 65534, 65534), 0);
  ServerRun server(Settings("nodes = 1-2\nuser = nobody\n"));
  const int port = server.Port("rlogin");
  ASSERT_GT(port, 0) << server.Log();
  std::vector<ScriptedCall> calls = Calls(1, port, kSecret, true);
  CallerSwarm swarm;
  swarm.Start(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllHeldOrOver, 30)) << server.Log();
  ASSERT_TRUE(server.WaitForLog("accept ")) << server.Log();
  // Both processes are checked: the server itself and the door it started, whose number is the
  // last word of the accept line.
  for (const std::string& process :
       {std::to_string(server.pid()), LogLines(server.Log(), "accept ")[0].substr(
                                          LogLines(server.Log(), "accept ")[0].rfind(' ') + 1)}) {
    std::ifstream in("/proc/" + process + "/status");
    std::string line;
    std::string uid;
    while (std::getline(in, line)) {
      if (line.rfind("Uid:", 0) == 0) uid = line;
    }
    // The four numbers are the real, effective, saved and file system user. The saved one matters
    // too: left at 0, the process could become root again.
    EXPECT_EQ(uid, "Uid:\t65534\t65534\t65534\t65534") << process;
  }
  struct stat st {};
  ASSERT_EQ(stat(dir_.Path("door/nodes/1/DOOR32.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  CallerSwarm::Release(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllOver, 60));
  EXPECT_FALSE(calls[0].lostCarrier);
  ASSERT_EQ(stat(dir_.Path("door/ZELKVON.LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ServerTest, SettingsErrorsExitTwoAndNameFileLineAndKey) {
  const std::string settings = Settings("nodes = 1-4\ncolour = red\n");
  const CommandRun bad = RunDoor({"--serve", settings}, dir_.Path(""));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find(settings + ":6: colour: not a setting of [server]"), std::string::npos)
      << bad.err;
  // Settings() puts a correct file back at the same path first, so the mode is all that the next
  // run can object to.
  chmod(Settings().c_str(), 0644);
  const CommandRun open = RunDoor({"--serve", settings}, dir_.Path(""));
  EXPECT_EQ(open.status, 2);
  EXPECT_NE(open.err.find(settings + ": others may read it"), std::string::npos) << open.err;
  // Settings() is called again to write the file anew and set its mode back to 0600, after which
  // the check must pass.
  const CommandRun check = RunDoor({"--check", Settings()}, dir_.Path(""));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("ok    server settings "), std::string::npos) << check.out;
}

}  // namespace

namespace {

TEST_F(ServerTest, OnlyAProxyFromAddressNamesTheCallerWithAProxyHeader) {
  const std::string boards = "[board ABC]\nsecret = " + kSecret + "\nfrom = 192.0.2.0/24\n";
  ServerRun proxied(Settings("nodes = 1-4\nproxy_from = 127.0.0.1\n", boards));
  const int port = proxied.Port("rlogin");
  std::vector<ScriptedCall> calls = Calls(3, port, kSecret, true);
  calls[0].proxy = "v1";
  calls[0].source = "192.0.2.7";
  calls[1].proxy = "v2";
  calls[1].source = "192.0.2.8";
  // From a balancer's address a call must start with a header.
  calls[2].source = "";
  CallerSwarm swarm;
  swarm.Start(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllHeldOrOver, 30)) << proxied.Log();
  EXPECT_EQ(calls[0].step, ScriptedCall::Step::kHeld);
  EXPECT_EQ(calls[1].step, ScriptedCall::Step::kHeld);
  // The call without a header is over while the other two are held, so a missing header is refused
  // and not taken as a direct call.
  EXPECT_EQ(calls[2].step, ScriptedCall::Step::kDone);
  ASSERT_TRUE(proxied.WaitForLog(
      "refuse 127.0.0.1 rlogin: no PROXY protocol header from a proxy_from address"))
      << proxied.Log();
  ASSERT_TRUE(proxied.WaitForLog("accept ", 2)) << proxied.Log();
  EXPECT_EQ(LogLines(proxied.Log(), "accept 192.0.2.7 rlogin board ABC caller CALLER1@ABC").size(),
            1u);
  EXPECT_EQ(LogLines(proxied.Log(), "accept 192.0.2.8 rlogin board ABC caller CALLER2@ABC").size(),
            1u);

  // The calls are listed for the sysop in the door directory, and can be attached to there.
  const CommandRun list = RunDoor({"--console"}, Door());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("CALLER1@ABC"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("CALLER2@ABC"), std::string::npos) << list.out;
  CallerSwarm::Release(calls);
  ASSERT_TRUE(swarm.RunUntil(calls, CallerSwarm::AllOver, 60));
  EXPECT_TRUE(proxied.WaitForLog("end 192.0.2.7 board ABC caller CALLER1@ABC node "))
      << proxied.Log();

  // Anywhere else a header is no part of RLogin: refused, and its address believed by no one.
  ServerRun direct(Settings("nodes = 1-4\n", boards));
  std::vector<ScriptedCall> faked = Calls(1, direct.Port("rlogin"), kSecret, false);
  faked[0].proxy = "v2";
  faked[0].source = "192.0.2.9";
  swarm.Start(faked);
  ASSERT_TRUE(swarm.RunUntil(faked, CallerSwarm::AllOver, 30));
  EXPECT_EQ(faked[0].refusal, "Access denied");
  ASSERT_TRUE(direct.WaitForLog("refuse 127.0.0.1 rlogin: not an RLogin handshake"))
      << direct.Log();
}

}  // namespace
