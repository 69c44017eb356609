/*
 * Tests a door's setup by running the same start-up steps a call runs, most of them inside
 * Attempt, and turns each outcome into a line with a verdict. CheckNode hands a server's settings
 * file to CheckServer and takes another file as one node's configuration. The steps share the
 * global door state, so their order matters: the configuration is read first, the drop file after
 * it, and the fields they fill decide which port line is told. The helpers report through an Add
 * callback, which appends the line and remembers a FAIL for the exit status; a warn leaves that
 * status alone.
 */
#include "commands/check.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>

#include "bulletin/top_ten.h"
#include "commands/attempt.h"
#include "commands/settings.h"
#include "game/zelkvon.h"
#include "platform/command_line.h"
#include "platform/error_detail.h"
#include "platform/files.h"
#include "platform/linux_services.h"
#include "platform/node_lock.h"
#include "runtime/port.h"
#include "server/address.h"
#include "server/settings.h"
#include "startup/door_init.h"
#include "state/convert.h"
#include "state/door_files.h"
#include "state/door_state.h"
#include "state/time_left.h"

namespace {

// The verdict is padded to six columns so the items line up: "ok" gets four spaces, "FAIL" two. A
// verdict over six characters would be cut.
std::string Line(const char* verdict, const std::string& item, const std::string& text) {
  std::string line = verdict;
  line.resize(6, ' ');
  return line + item + ": " + text;
}

std::string Shown(const std::string& text) { return text.empty() ? "(empty)" : text; }

// The flags are tried in this order and the first one equal to 1 names the format; "none" is left
// when no reader set its flag.
std::string FormatRead() {
  if (door.pcboardRead == 1) return "PCBOARD.SYS";
  if (door.door32Read == 1) return "DOOR32.SYS";
  if (door.doorSysRead == 1) return "DOOR.SYS";
  if (door.callinfoRead == 1) return "CALLINFO.BBS";
  if (door.dorinfoRead == 1) return "DORINFOx.DEF";
  return "none";
}

// Whether the device could be opened for reading and writing, asked of
// the system without opening it: an open would raise the line's signals.
std::string PortProblem(const std::string& device) {
  const FileStatus st = FileStatusOf(device, true);
  // kMissing covers a failed look-up for other reasons too, so its own error is told: a closed
  // directory reads differently from an absent device.
  if (st.kind == FileKind::kMissing) return std::strerror(st.error);
  if (st.kind != FileKind::kCharDevice) return "not a terminal device";
  // AT_EACCESS asks for the effective user and group, the ones an open would be judged by; without
  // it the real ones are used. An empty result means no problem.
  if (faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
    return std::strerror(errno);
  }
  return {};
}

// The drop file's port field as the board wrote it, for the port's line.
std::string PortShown() {
  if (door.pcboardRead != 1) return Shown(door.portText);
  // PCBOARD.SYS gives the port as one raw byte. It is made unsigned because isgraph is undefined
  // for a negative char, and an empty field counts as byte 0.
  const auto byte = static_cast<unsigned char>(door.portText.empty() ? 0 : door.portText[0]);
  // A visible byte is shown as itself, another by its number: the character 2 gives "port 2", a
  // zero byte "port byte 0", a space "port byte 32".
  return "PCBOARD.SYS port " + (std::isgraph(byte) != 0 ? std::string(1, static_cast<char>(byte))
                                                        : "byte " + std::to_string(byte));
}

std::string DropFileShown() { return ShownPath(door.dropFilePath, ResolvePath(door.dropFilePath)); }

// What a descriptor a board hands down in DOOR32.SYS will be: a check from
// a shell never holds it, so it is named, not tried.
std::string HandedDownLine(int handle) {
  static const char* const kStandard[] = {"standard input", "standard output", "standard error"};
  // CheckNode comes here only for line types 1 and 2, so whatever is not 2 is serial.
  const std::string kind = door.door32LineType == 2 ? "telnet" : "serial";
  std::string text = "DOOR32.SYS line 2 names descriptor " + std::to_string(handle) + " (" + kind +
                     ", type " + std::to_string(door.door32LineType) + ")";
  // This bounds the index into kStandard from above only. The caller must rule out a negative
  // handle, as CheckNode does with its handle >= 0 test.
  if (handle <= 2) {
    return text + ", the door's " + kStandard[handle] +
           ": the call takes it as the caller's line when the board starts the door with the "
           "caller there (ZELKVON_COM1=stdio says the same for a board that writes -1)";
  }
  text +=
      ": only the board's launch of the door holds it, and the call will take it as the "
      "caller's line";
  if (PortNamed(1)) {
    text += "; if the board hands none down, the call takes ZELKVON_COM1's line";
  }
  return text;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a.cfg" gives ".", "/a.cfg" gives "/" and "/d/a.cfg" gives "/d". The root needs its own case,
  // since cutting at position 0 would leave an empty path.
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string CurrentDirectory() {
  char cwd[4096];
  // getcwd returns null when the path does not fit the buffer or the directory is gone; "." then
  // stands for it.
  return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

using Add = std::function<void(const char*, const std::string&, const std::string&)>;

// What every call of a door directory needs there: the directory writable,
// the display files, the score list.
void CheckDoorDirectory(const Add& add) {
  const Attempted directory = Attempt(CheckDoorDirectoryWritable);
  add(directory.done ? "ok" : "FAIL", "door directory " + CurrentDirectory(),
      directory.done ? "writable" : directory.problem);

  std::string missing;
  for (const char* name : {"ZELKVON.ANS", "ZELKVON.ASC", "INST.ANS", "INST.ASC"}) {
    if (!FileExists(name)) missing += std::string(missing.empty() ? "" : " ") + name;
  }
  // Missing display files only warn, so they do not change the exit status.
  if (missing.empty()) {
    add("ok", "display files", "ZELKVON.ANS ZELKVON.ASC INST.ANS INST.ASC present");
  } else {
    add("warn", "display files", missing + " missing: the caller would see \"File not found!\"");
  }

  TopTenTable table;
  TopTenState state = TopTenState::kAbsent;
  // ReadTopTen can stop on a run-time error before it returns a state, and state would then still
  // say kAbsent. So list.done is tested before state below.
  const Attempted list = Attempt([&] { state = ReadTopTen(table); });
  const std::string listName = "score list " + AbsolutePath(ResolvePath(ScoreListName()));
  if (!list.done) {
    add("FAIL", listName, list.problem);
  } else if (state == TopTenState::kAbsent) {
    add("ok", listName, "not there yet: the first game's end creates it");
  } else if (state == TopTenState::kDamaged) {
    add("warn", listName,
        "damaged (no eleven lines naming a bulletin): the next game's end keeps it aside as " +
            ScoreListName() + ".BAD (or the next free .BADn) and starts a fresh one");
  } else {
    add("ok", listName, "readable; first place " + NumPlain(table[1].score) + " " + table[1].name);
  }
}

// RLogin carries the secret and the caller in plain text: a listener that
// other networks reach is worth a word.
bool Private(const IpAddress& address) {
  std::vector<IpNetwork> inside;
  std::string bad;
  ParseNetworks("127.0.0.0/8 10.0.0.0/8 172.16.0.0/12 192.168.0.0/16 ::1 fc00::/7 fe80::/10",
                inside, bad);
  return Admits(inside, address);
}

int CheckServer(const std::string& path, std::vector<std::string>& lines) {
  bool fails = false;
  const Add add = [&](const char* verdict, const std::string& item, const std::string& text) {
    lines.push_back(Line(verdict, item, text));
    // The verdict is a plain C string, so strcmp compares its text; == would compare addresses.
    if (std::strcmp(verdict, "FAIL") == 0) fails = true;
  };
  ServerSettings s;
  std::vector<std::string> problems;
  const bool read = ReadServerSettings(path, s, problems);
  // The path is made absolute here, before the chdir below changes what a relative one means.
  const std::string item = "server settings " + AbsolutePath(path);
  for (const std::string& problem : problems) add("FAIL", item, problem);
  // The problems are listed before this return, and nothing below may use s unless the read
  // succeeded.
  if (!read) return 1;
  add("ok", item,
      "[server] and " + std::to_string(s.boards.size()) +
          " boards read; only its owner and group may read it");
  for (const auto& [name, listener] :
       {std::pair{"rlogin", s.rlogin}, std::pair{"telnet", s.telnet}}) {
    // Each listener is optional, and an empty one means it is turned off; it must be tested before
    // its address is used.
    if (!listener) {
      add("ok", std::string(name) + " listener", "off");
    } else if (Private(listener->address)) {
      add("ok", std::string(name) + " listener", EndpointText(*listener));
    } else {
      add("warn", std::string(name) + " listener",
          EndpointText(*listener) +
              ": reachable from other networks; RLogin and telnet are plain text, so bind them to "
              "localhost or a private network and reach them over SSH or a VPN");
    }
  }
  add("ok", "nodes",
      std::to_string(s.firstNode) + "-" + std::to_string(s.lastNode) + ", each in " + s.door +
          "/nodes/N");
  for (const Board& board : s.boards) {
    // Only the secret's length is judged and the secret itself is not printed: 8 characters pass,
    // 7 give a warning.
    add(board.secret.size() >= 8 ? "ok" : "warn", "board " + board.tag,
        std::string(board.field == SecretField::kClientUser ? "synchronet" : "bsd") + " order, " +
            std::to_string(board.minutes) + " minutes a call" +
            (board.secret.size() >= 8 ? "" : "; its secret is short (under 8 characters)"));
  }
  // An empty board list matters only with the RLogin listener on; a server with telnet alone gets
  // no warning.
  if (s.boards.empty() && s.rlogin) add("warn", "boards", "none: every RLogin call is refused");
  if (!s.user.empty()) {
    const passwd* account = getpwnam(s.user.c_str());
    add(account ? "ok" : "FAIL", "user " + s.user,
        account ? "the server runs as it when started as root" : "no such account");
  }
  // The directory check looks at the current directory, so the process moves to the server's door
  // first. It stays there after the return, and a relative path used later would start from it.
  if (chdir(s.door.c_str()) != 0) {
    add("FAIL", "door directory " + s.door, std::strerror(errno));
  } else {
    door = DoorState{};
    SetDoorIdentity();
    CheckDoorDirectory(add);
  }
  return fails ? 1 : 0;
}

}  // namespace

int CheckNode(const std::string& config, std::vector<std::string>& lines) {
  // This comes before the door state is touched, as CheckServer sets up its own.
  if (IsServerSettings(config)) return CheckServer(config, lines);
  bool fails = false;
  const Add add = [&](const char* verdict, const std::string& item, const std::string& text) {
    lines.push_back(Line(verdict, item, text));
    if (std::strcmp(verdict, "FAIL") == 0) fails = true;
  };

  // The settings first: a call reads them before anything else.
  std::vector<std::string> applied;
  std::string settingsProblem;
  // A fault here is noted but does not end the check, so one run also tells what is wrong further
  // on.
  if (!ApplySettingsFile(".", applied, settingsProblem)) {
    add("FAIL", "settings", settingsProblem + ": a call would stop here with exit status 2");
  } else if (!applied.empty()) {
    std::string text;
    for (const std::string& setting : applied) text += (text.empty() ? "" : "; ") + setting;
    add("ok", "settings " + AbsolutePath(kSettingsFileName), text);
  }

  door = DoorState{};
  // This must follow the reset above, which would overwrite it.
  door.checkOnly = 1;
  SetDoorIdentity();
  // ReadConfiguration takes no argument: the configuration's name reaches it through the command
  // line set here.
  SetCommandLine(config);
  const Attempted read = Attempt(ReadConfiguration);
  if (!read.done) {
    add("FAIL", "configuration file " + AbsolutePath(config), read.problem);
  } else {
    add("ok", "configuration file " + AbsolutePath(config), "four lines read");
    pid_t holder = 0;
    const std::string lockPath = NodeLockPath(ResolvePath(config));
    // holder stays 0 when the lock's owner is not known, and the line then says "another door"
    // instead of a process number.
    if (NodeLockHeldElsewhere(ResolvePath(config), holder)) {
      add("FAIL", "node",
          "in use by " +
              (holder > 0 ? "the door running as process " + std::to_string(holder)
                          : std::string("another door")) +
              ": a call on this configuration now would be refused");
    } else if (!lockPath.empty() &&
               faccessat(AT_FDCWD, lockPath.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
               (errno != ENOENT ||
                faccessat(AT_FDCWD, DirectoryOf(lockPath).c_str(), W_OK, AT_EACCESS) != 0)) {
      // Reached when the lock file exists but cannot be read and written, or when it is missing
      // and its directory cannot be written. A missing file in a writable directory is no problem,
      // since the lock can be made there.
      add("warn", "node lock " + lockPath,
          "cannot be made: a second door on this configuration would not be refused");
    } else {
      add("ok", "node", "free (" + lockPath + ")");
    }
    add("ok", "line 1, drop file", ShownPath(door.dropFilePath, ""));
    add("ok", "line 2, board name", Shown(door.bbsName));
    add("ok", "line 3, sysop's first name", Shown(door.sysopFirstName));
    add("ok", "line 4, sysop's last name", Shown(door.sysopLastName));
  }

  if (read.done) {
    // One Attempt holds all four steps, so the first failure skips the rest and no line below is
    // made from half-read fields. localMode needs the connect speed the drop file gives, and only
    // the exact text LOCAL sets it.
    const Attempted drop = Attempt([] {
      ReadDropFile();
      NoteStartTime();
      door.localMode = door.connectSpeed == "LOCAL" ? 1 : 0;
      ComputeTimeLeft();
    });
    if (!drop.done) {
      add("FAIL", "drop file " + DropFileShown(), drop.problem);
    } else {
      add("ok", "drop file " + DropFileShown(), FormatRead() + " format");
      add("ok", "caller", Shown(door.userName));
      add("ok", "node", std::to_string(door.nodeNumber));
      add(door.timeLeftNow > 0 ? "ok" : "warn", "time left",
          std::to_string(door.timeLeftNow) + " minutes" +
              (door.timeLeftNow > 0 ? "" : ": the call would end at the first tick"));
      // Only -1 means yes here; any other value, 1 included, shows "no".
      add("ok", "ANSI graphics", door.graphicsOn == -1 ? "yes" : "no");
      const bool portless = door.portUnnamed != 0;
      int named = 0;
      // Counting down leaves the lowest named port: with COM2 and COM4 named, named ends as 2. It
      // stays 0 when none is.
      for (int port = 4; port >= 1; --port) {
        if (PortNamed(port)) named = port;
      }
      // The line the reader took for a port-less drop file, 0 for none.
      const int taken = door.portUnnamed == 2 ? door.comPort : 0;
      const std::string variable = "ZELKVON_COM" + std::to_string(named);
      // The order of these branches matters. The two cases for a local call with a named line come
      // first, because the plainer local branches after them would also match and say less.
      if (portless && door.localMode == 1 && named > 0 && taken == 0) {
        add("ok", "port",
            PortShown() + " names no port, and " + variable +
                "'s line is this door's own terminal: a local call at the console; started "
                "by the board with the caller on that line, the call is remote on it");
      } else if (portless && door.localMode == 1 && named > 0) {
        add("ok", "port",
            PortShown() + " names no port, but the drop file says LOCAL: a local call, no port " +
                "is opened, whatever " + variable + " names");
      } else if (door.localMode == 1 && door.door32Read == 1) {
        add("ok", "port",
            "DOOR32.SYS line 1 says type 0, a local call: no port is opened; if the board "
            "starts the door with the caller on its standard input and output, set "
            "ZELKVON_COM1=stdio");
      } else if (door.localMode == 1) {
        add("ok", "port",
            PortShown() + " (a local call: no port is opened" +
                (portless ? "; set ZELKVON_COM1 for a caller's line" : "") + ")");
      } else if (portless && taken == 0) {
        // PCBOARD.SYS: a connect speed, but port 0.
        add("warn", "port",
            PortShown() + " names no port and the connect speed is not LOCAL: the call sends " +
                "the caller nothing" +
                (named > 0 ? " (" + variable + "'s line is this door's own terminal)"
                           : "; set ZELKVON_COM1 for the caller's line"));
      } else {
        // A port-less drop file gets this far only for a remote call whose line the reader took,
        // so taken is not 0 here.
        if (portless) {
          add("ok", "port",
              PortShown() + " names no port: the call is remote on " + variable +
                  "'s line, as COM" + std::to_string(taken));
        }
        const int port = door.comPort;
        const std::string name = "port COM" + std::to_string(port);
        const int handle = door.door32Handle;
        const bool handedDown =
            door.door32Read == 1 && (door.door32LineType == 1 || door.door32LineType == 2);
        // Descriptor 0 is a valid one, hence >= 0. With a negative handle the call depends on
        // ZELKVON_COM1: unnamed it fails in the next branch, named it goes on to the stdio or
        // device test.
        if (handedDown && handle >= 0) {
          add("ok", name, HandedDownLine(handle));
        } else if (handedDown && !PortNamed(1)) {
          add("FAIL", name,
              "DOOR32.SYS line 2 names no descriptor (" + std::to_string(handle) +
                  "): set ZELKVON_COM1=stdio (in the start script, or com1 = stdio in "
                  "zelkvon.ini) when the board starts the door with the caller on its standard "
                  "input and output, or ZELKVON_COM1=DEVICE for a serial line");
        } else if (LinuxSerialPort::UsesStdio(port)) {
          add("ok", name,
              "the door's standard input and output (ZELKVON_COM" + std::to_string(port) +
                  "=stdio)");
        } else {
          const std::string device = LinuxSerialPort::DevicePath(port);
          const std::string problem = PortProblem(device);
          if (problem.empty()) {
            add("ok", name, device + " can be opened");
          } else {
            add("FAIL", name, device + ": " + problem);
          }
        }
      }
      // This stands outside the port branches, so a local call's drop file is tested for writing
      // back as well.
      const Attempted back = Attempt(CheckDropFileWritable);
      add(back.done ? "ok" : "FAIL", "drop file " + DropFileShown(),
          back.done ? "can be written back" : back.problem);
    }
  }
  // Keeps a drop file line in the report when the configuration could not be read; a drop file
  // that failed by itself has its line already.
  if (!read.done) add("FAIL", "drop file", "not read: the configuration names it");
  // Runs whatever failed before it, so the directory's faults are told in the same run.
  CheckDoorDirectory(add);
  return fails ? 1 : 0;
}
