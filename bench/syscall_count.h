// Counts the system calls a running child makes, by tracing it from a
// thread of the benchmark, so the benchmark can drive the child meanwhile.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

class SyscallCount {
 public:
  // Attaches to `pid` (a child of this process) and counts until Stop.
  bool Start(pid_t pid);
  // Detaches; the calls counted, by name.
  std::map<std::string, long> Stop();

 private:
  void Trace();

  pid_t pid_ = -1;
  std::thread tracer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> state_{0};  // 0 attaching, 1 tracing, -1 failed
  std::map<long, long> counts_;
};
