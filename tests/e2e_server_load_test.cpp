// Two game servers on one door directory behind Debian's HAProxy, which
// passes each caller's address with the PROXY protocol (version 2): many
// RLogin calls at once, one server killed with SIGKILL in the middle and
// started again, and afterwards every call played to its end, the list
// holding exactly the best ten and every log line naming the real caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_door.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/server_run.h"
#include "tests/support/text.h"

namespace {

using namespace std::string_literals;

#if defined(__SANITIZE_ADDRESS__)
// Every door is a sanitizer build here, each many times its usual size:
// fewer of them keep the run within the machine that the other tests share.
constexpr int kCalls = 40;
#else
constexpr int kCalls = 200;
#endif
constexpr int kAfterKill = 10;
constexpr const char* kSecret = "s3cret-abc";

// HAProxy in the foreground on a listening socket the test made (fd@3), so
// its port is the kernel's choice and nobody else's.
class Haproxy {
 public:
  Haproxy(const ScratchDir& dir, int portA, int portB) {
    const int listener = ListeningSocket(port_);
    const std::string config = dir.Path("haproxy.cfg");
    dir.WriteFile("haproxy.cfg",
                  "global\n  maxconn 4000\n"
                  "defaults\n  mode tcp\n  timeout connect 2s\n  timeout client 300s\n"
                  "  timeout server 300s\n  retries 3\n  option redispatch 1\n"
                  "frontend rlogin\n  bind fd@3\n  default_backend doors\n"
                  "backend doors\n  balance roundrobin\n"
                  "  server a 127.0.0.1:" +
                      std::to_string(portA) +
                      " send-proxy-v2 check check-send-proxy inter 300ms fall 1 rise 1\n"
                      "  server b 127.0.0.1:" +
                      std::to_string(portB) +
                      " send-proxy-v2 check check-send-proxy inter 300ms fall 1 rise 1\n");
    const std::string log = dir.Path("haproxy.log");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(listener, 3);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      execl("/usr/sbin/haproxy", "haproxy", "-db", "-f", config.c_str(), nullptr);
      _exit(127);
    }
    close(listener);
  }
  ~Haproxy() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

 private:
  int port_ = 0;
  pid_t pid_ = -1;
};

// Calls from 127.0.0.FIRST on, one address each, through the balancer.
std::vector<ScriptedCall> Calls(int first, int count, int port) {
  std::vector<ScriptedCall> calls(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ScriptedCall& call = calls[static_cast<size_t>(i)];
    const int n = first + i;
    call.port = port;
    call.secret = kSecret;
    call.name = "CALLER" + std::to_string(n);
    call.source = "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250);
    call.hold = true;
  }
  return calls;
}

// "accept ADDR rlogin board ABC caller NAME node N pid P" lines: address and node by caller.
struct Accepted {
  std::string address;
  int node = 0;
};
std::map<std::string, Accepted> AcceptedCalls(const std::string& log) {
  std::map<std::string, Accepted> calls;
  for (const std::string& line : LogLines(log, " accept ")) {
    std::istringstream words(line.substr(line.find(" accept ") + 8));
    std::string address, kind, boardWord, board, callerWord, caller, nodeWord;
    int node = 0;
    words >> address >> kind >> boardWord >> board >> callerWord >> caller >> nodeWord >> node;
    calls[caller] = {address, node};
  }
  return calls;
}

TEST(EndToEndServerLoad, TwoServersBehindHaproxyOneKilledMidRun) {
  ScratchDir dir;
  LayOutDoor(dir);
  dir.WriteFile("server.ini", "[server]\ndoor = " + dir.Path("door") +
                                  "\nnodes = 1-400\nrlogin = 127.0.0.1:0\nproxy_from = 127.0.0.1\n"
                                  "per_address = 2\n[board ABC]\nsecret = " +
                                  kSecret + "\nfrom = 127.0.0.0/8\n");
  chmod(dir.Path("server.ini").c_str(), 0600);
  auto a = std::make_unique<ServerRun>(dir.Path("server.ini"));
  ServerRun b(dir.Path("server.ini"));
  const int portA = a->Port("rlogin");
  const int portB = b.Port("rlogin");
  ASSERT_GT(portA, 0) << a->Log();
  ASSERT_GT(portB, 0) << b.Log();
  Haproxy haproxy(dir, portA, portB);

  // Every call at once, held at the menu.
  std::vector<ScriptedCall> first = Calls(0, kCalls, haproxy.port());
  CallerSwarm swarm;
  swarm.Start(first);
  ASSERT_TRUE(swarm.RunUntil(first, CallerSwarm::AllHeldOrOver, 120));
  for (const ScriptedCall& call : first) {
    ASSERT_EQ(call.step, ScriptedCall::Step::kHeld) << call.name << " " << call.refusal;
  }
  for (double end = SteadySeconds() + 30;
       Count(a->Log(), " accept ") + Count(b.Log(), " accept ") < kCalls &&
       SteadySeconds() < end;) {
    a->WaitForLog(" accept ", Count(a->Log(), " accept ") + 1, 0.2);
    b.WaitForLog(" accept ", Count(b.Log(), " accept ") + 1, 0.2);
  }
  const std::map<std::string, Accepted> byA = AcceptedCalls(a->Log());
  ASSERT_EQ(byA.size() + AcceptedCalls(b.Log()).size(), static_cast<size_t>(kCalls));
  ASSERT_FALSE(byA.empty());  // the balancer sent it its share

  // A dies with its calls in progress; the next calls go to B.
  a->Signal(SIGKILL);
  a->WaitExit(10);
  const std::string logA = a->Log();
  a.reset();
  std::vector<ScriptedCall> second = Calls(kCalls, kAfterKill, haproxy.port());
  swarm.Start(second);
  ASSERT_TRUE(swarm.RunUntil(second, CallerSwarm::AllHeldOrOver, 60));
  for (const ScriptedCall& call : second) {
    ASSERT_EQ(call.step, ScriptedCall::Step::kHeld) << call.name << " " << call.refusal;
  }
  ASSERT_TRUE(b.WaitForLog(" accept ", static_cast<int>(kCalls - byA.size() + kAfterKill), 30))
      << b.Log();

  // A again on its old port, while its orphaned doors still play: calls go
  // on coming, one at a time, until the balancer has sent it a few.
  std::string settings = dir.ReadFile("server.ini");
  settings.replace(settings.find("127.0.0.1:0"), 11, "127.0.0.1:" + std::to_string(portA));
  dir.WriteFile("server-a.ini", settings);
  chmod(dir.Path("server-a.ini").c_str(), 0600);
  ServerRun again(dir.Path("server-a.ini"));
  ASSERT_EQ(again.Port("rlogin"), portA) << again.Log();
  std::vector<std::vector<ScriptedCall>> third;
  int next = kCalls + kAfterKill;
  for (double end = SteadySeconds() + 60;
       Count(again.Log(), " accept ") < 3 && SteadySeconds() < end;) {
    third.push_back(Calls(next++, 1, haproxy.port()));
    swarm.Start(third.back());
    ASSERT_TRUE(swarm.RunUntil(third.back(), CallerSwarm::AllAnswered, 30));
    ASSERT_EQ(third.back()[0].refusal, "");
    for (double settle = SteadySeconds() + 10;
         Count(again.Log(), " accept ") + Count(b.Log(), " accept ") <
             static_cast<int>(next - byA.size()) &&
         SteadySeconds() < settle;) {
      again.WaitForLog(" accept ", Count(again.Log(), " accept ") + 1, 0.1);
      b.WaitForLog(" accept ", Count(b.Log(), " accept ") + 1, 0.1);
    }
  }
  ASSERT_GE(Count(again.Log(), " accept "), 3) << again.Log();

  // Every call still holds its node: no node was handed out twice, by
  // either server, the restarted one included.
  std::map<std::string, Accepted> all = AcceptedCalls(logA);
  for (const auto& [caller, call] : AcceptedCalls(b.Log())) all[caller] = call;
  for (const auto& [caller, call] : AcceptedCalls(again.Log())) all[caller] = call;
  ASSERT_EQ(all.size(), static_cast<size_t>(next));
  std::set<int> nodes;
  for (const auto& [caller, call] : all) {
    EXPECT_TRUE(nodes.insert(call.node).second) << "node " << call.node << " twice";
  }

  // Now everyone plays a hand and quits; A's orphans play on to the end too.
  std::vector<ScriptedCall*> everyone;
  for (ScriptedCall& call : first) everyone.push_back(&call);
  for (ScriptedCall& call : second) everyone.push_back(&call);
  for (auto& one : third) everyone.push_back(&one[0]);
  CallerSwarm::Release(first);
  CallerSwarm::Release(second);
  for (auto& one : third) CallerSwarm::Release(one);
  std::vector<ScriptedCall> together;
  for (ScriptedCall* call : everyone) together.push_back(std::move(*call));
  ASSERT_TRUE(swarm.RunUntil(together, CallerSwarm::AllOver, 120));
  std::vector<std::pair<int, std::string>> cash;
  for (const ScriptedCall& call : together) {
    EXPECT_FALSE(call.lostCarrier) << call.name;
    cash.push_back({200 + call.result, call.name + "@ABC"});
    // Each call-log line names the caller's own address, never the balancer's.
    const Accepted& accepted = all.at(call.name + "@ABC");
    EXPECT_EQ(accepted.address, call.source) << call.name;
  }
  ASSERT_TRUE(b.WaitForLog(" end ", static_cast<int>(AcceptedCalls(b.Log()).size()), 30));
  ASSERT_TRUE(again.WaitForLog(" end ", Count(again.Log(), " accept "), 30));

  // The list: exactly the best ten, each at the cash its caller ended with.
  const std::vector<std::string> list = CrLfLines(dir.ReadFile("door/ZELKVON.BUL"));
  ASSERT_EQ(list.size(), 11u);
  std::map<std::string, int> ended;
  for (const auto& [money, name] : cash) ended[name] = money;
  std::vector<int> best;
  for (const auto& [money, name] : cash) best.push_back(money);
  std::sort(best.rbegin(), best.rend());
  for (size_t i = 1; i < list.size(); ++i) {
    const std::string& entry = list[i];
    const int score = std::atoi(entry.substr(0, entry.find(',')).c_str());
    const std::string name = entry.substr(entry.find(',') + 1);
    EXPECT_EQ(score, best[i - 1]) << entry;
    ASSERT_TRUE(ended.count(name)) << entry;
    EXPECT_EQ(ended[name], score) << entry;
  }
  // Every drop file whole, no error logged, and the log's lines named the
  // real callers (every accept line's address is one of theirs).
  for (const int node : nodes) {
    const std::string drop = dir.ReadFile("door/nodes/" + std::to_string(node) + "/DOOR32.SYS");
    EXPECT_EQ(CrLfLines(drop).size(), 11u) << node;
  }
  EXPECT_FALSE(dir.Exists("door/JAMBIK.ERR")) << dir.ReadFile("door/JAMBIK.ERR");
  const std::string callLog = dir.ReadFile("door/ZELKVON.LOG");
  EXPECT_EQ(LogLines(callLog, " accept 127.0.0.1 ").size(), 0u);
  EXPECT_EQ(LogLines(callLog, " accept ").size(), static_cast<size_t>(next));
  EXPECT_EQ(LogLines(callLog, " drop ").size(), 0u) << callLog;
}

}  // namespace
