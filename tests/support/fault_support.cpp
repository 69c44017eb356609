/*
 * Reads what a door leaves visible to the system: terminal settings through a pseudo-terminal's
 * slave side, processes and lock waiters through /proc, and the sysop's screen rebuilt from
 * received bytes. ProcessesOf and Running share ReadStat and count states Z and X as ended. The
 * waits on a screen go through Feed, which passes on just the bytes that came since its last call.
 */
#include "tests/support/fault_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// State letter, parent and process group from /proc/<pid>/stat; false when
// the process is gone.
bool ReadStat(pid_t pid, char& state, pid_t& parent, pid_t& group) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  // The command name is in parentheses and may itself hold blanks or ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  // The fields after the name start with state, parent and group: "7 (a) b) S 1 7" gives S, 1 and
  // 7.
  std::istringstream rest(stat.substr(close + 1));
  long ppid = 0;
  long pgrp = 0;
  if (!(rest >> state >> ppid >> pgrp)) return false;
  parent = static_cast<pid_t>(ppid);
  group = static_cast<pid_t>(pgrp);
  return true;
}

}  // namespace

termios FreshPtyTermios() {
  termios t{};
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return t;
  // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave >= 0) {
    tcgetattr(slave, &t);
    close(slave);
  }
  close(master);
  return t;
}

std::string TermiosText(const termios& t) {
  char text[160];
  std::snprintf(text, sizeof text,
                "iflag=%#o oflag=%#o cflag=%#o lflag=%#o speed=%u/%u cc=", t.c_iflag, t.c_oflag,
                t.c_cflag, t.c_lflag, cfgetispeed(&t), cfgetospeed(&t));
  std::string out = text;
  for (size_t i = 0; i < NCCS; ++i) out += std::to_string(t.c_cc[i]) + (i + 1 < NCCS ? "," : "");
  return out;
}

SlaveSide::SlaveSide(int master) {
  if (master >= 0) fd_ = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

SlaveSide::~SlaveSide() {
  if (fd_ >= 0) close(fd_);
}

std::string SlaveSide::Settings() const {
  termios t{};
  if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return "unreadable";
  return TermiosText(t);
}

std::vector<pid_t> ProcessesOf(pid_t pid) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    const long n = std::strtol(e->d_name, &end, 10);
    // Names such as "self" stop strtol before their end; only whole positive numbers are taken as
    // processes.
    if (*end != '\0' || n <= 0) continue;
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    // A process may end between readdir and this read; ReadStat then fails and the entry is
    // skipped. `pid` itself is listed when it leads its own group.
    if (ReadStat(static_cast<pid_t>(n), state, parent, group) && state != 'Z' && state != 'X' &&
        (parent == pid || group == pid)) {
      found.push_back(static_cast<pid_t>(n));
    }
  }
  closedir(proc);
  return found;
}

bool Running(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  // Zero, which PidInFile returns when it reads no number, counts as not running.
  return pid > 0 && ReadStat(pid, state, parent, group) && state != 'Z' && state != 'X';
}

std::string ProcessState(pid_t pid) {
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  return ReadStat(pid, state, parent, group) ? std::string(1, state) : "gone";
}

pid_t PidInFile(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  return in >> pid ? static_cast<pid_t>(pid) : 0;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(d);
  return names;
}

bool IsErrorReportLine(const std::string& line, int number) {
  // Both numbers in the number-item form: a blank (or "-"), digits, a blank.
  const std::regex form("Jambik: ERROR # " + std::string(number < 0 ? "-" : " ") +
                        std::to_string(number < 0 ? -number : number) +
                        "  in Line[ -][0-9]+  ON [0-9]{2}-[0-9]{2}-[0-9]{4} AT "
                        "[0-9]{2}:[0-9]{2}:[0-9]{2}");
  // The whole line must match, so text before or after the report fails it. For 53, "#" is
  // followed by two blanks, 53 and two blanks.
  return std::regex_match(line, form);
}

bool DoorScreens::Until(const std::function<bool()>& shown, double seconds) {
  return run_.WaitUntil(
      [&] {
        // Feeding first lets `shown` judge the rows with the latest bytes in them.
        Feed();
        return shown();
      },
      seconds);
}

bool DoorScreens::SysopShows(const std::string& text, double seconds) {
  return Until(
      [&] {
        for (int row = 1; row <= Screen::kRows; ++row) {
          if (SysopRowHas(row, text)) return true;
        }
        return false;
      },
      seconds);
}

bool DoorScreens::SysopRowHas(int row, const std::string& text) const {
  return sysop_.Row(row).find(text) != std::string::npos;
}

void DoorScreens::Drain() {
  // One pass may leave more to read, so passes repeat until the total stops growing; Feed then
  // paints the rest at once.
  for (;;) {
    const size_t before = run_.received().size() + run_.sysopReceived().size();
    run_.Drain();
    if (run_.received().size() + run_.sysopReceived().size() == before) break;
  }
  Feed();
}

std::string DoorScreens::SysopDump() const {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) dump += sysop_.Row(row) + "\n";
  return dump;
}

void DoorScreens::Feed() {
  // Repeating old bytes would move the cursor and scroll again, so fed_ marks how far the terminal
  // has got.
  sysop_.Feed(run_.sysopReceived().substr(fed_));
  fed_ = run_.sysopReceived().size();
}

bool SomeoneWaitsForLock(const std::string& lockFile) {
  struct stat st {};
  if (stat(lockFile.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  // The table writes a file as major:minor:inode; the colon and blank around the number keep inode
  // 12 from matching 112 or 123.
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}
