/*
 * Turns an INI file into the server's settings and collects every problem found instead of
 * stopping at the first. Each section is walked with a table of key rules that write straight into
 * the settings or the board being read. Checks that need the whole file, such as shared tags and
 * secrets and the default minutes, run after all sections are read. The settings are filled in as
 * far as they go even on failure, so a caller may use them only when the result is true.
 */
#include "server/settings.h"

#include <sys/stat.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr int kMaxNode = 32767;  // a drop file's number fields
constexpr int kMaxMinutes = 32767;
constexpr int kMaxPerAddress = 10000;
constexpr std::string_view kBoardPrefix = "board ";

// Digits only, so signs and blanks fail, while leading zeros pass: "007" is 7. The six-digit cap
// keeps the sum within a long. `value` is left alone on failure.
bool WholeNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6) return false;
  long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < low || number > high) return false;
  value = static_cast<int>(number);
  return true;
}

// A single number is a range of one: "5" gives 5 and 5, "1 - 64" gives 1 and 64. "64-1" fails on
// the order, and "-5" on the empty left side.
bool ParseNodes(const std::string& text, int& first, int& last) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!WholeNumber(text, 1, kMaxNode, first)) return false;
    last = first;
    return true;
  }
  auto trim = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  return WholeNumber(trim(text.substr(0, dash)), 1, kMaxNode, first) &&
         WholeNumber(trim(text.substr(dash + 1)), 1, kMaxNode, last) && first <= last;
}

// Each section's keys: what each one does with its value; a false result
// puts the message in `why`.
using KeyRule = std::function<bool(const std::string& value, std::string& why)>;

// Runs the matching rule for each entry and leaves in `seen` the known keys that were given, which
// the caller uses to find the missing ones.
void WalkSection(const IniFile& ini, const IniSection& section,
                 const std::map<std::string, KeyRule>& rules, std::vector<std::string>& problems,
                 std::set<std::string>& seen) {
  for (const IniEntry& entry : section.entries) {
    const auto rule = rules.find(entry.key);
    if (rule == rules.end()) {
      problems.push_back(IniProblem(ini, entry, "not a setting of [" + section.name + "]"));
      continue;
    }
    // A key counts as seen before its value is judged, so a refused value is not reported as
    // missing as well. On a repeat the first value stands and the rule does not run again.
    if (!seen.insert(entry.key).second) {
      problems.push_back(IniProblem(ini, entry, "given twice in [" + section.name + "]"));
      continue;
    }
    std::string why;
    if (!rule->second(entry.value, why)) problems.push_back(IniProblem(ini, entry, why));
  }
}

// The rule keeps a reference to `into`, as the other rule makers do, so the target must outlive
// the rule table.
KeyRule Number(int low, int high, int& into) {
  return [low, high, &into](const std::string& value, std::string& why) {
    if (WholeNumber(value, low, high, into)) return true;
    why = "a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
          " is wanted, not \"" + value + "\"";
    return false;
  };
}

KeyRule Listener(std::optional<Endpoint>& into) {
  return [&into](const std::string& value, std::string& why) {
    Endpoint endpoint;
    if (!ParseEndpoint(value, endpoint)) {
      why = "an address and port (127.0.0.1:2513, [::1]:2513) is wanted, not \"" + value + "\"";
      return false;
    }
    // Stored only once the whole value has parsed, so a refused listener leaves the optional as it
    // was.
    into = endpoint;
    return true;
  };
}

KeyRule Networks(std::vector<IpNetwork>& into) {
  return [&into](const std::string& value, std::string& why) {
    std::string bad;
    if (ParseNetworks(value, into, bad)) return true;
    // An empty `bad` means the list itself held nothing, so there is no word to quote.
    why = bad.empty() ? std::string("no address given")
                      : "\"" + bad + "\" is not an address or network (192.0.2.0/24)";
    return false;
  };
}

}  // namespace

// Eight characters at most also leave CallerName at least 25 - 8 - 1 = 16 for the name.
bool ValidTag(const std::string& tag) {
  if (tag.empty() || tag.size() > 8) return false;
  for (char c : tag) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool ParseServerSettings(const IniFile& ini, ServerSettings& settings,
                         std::vector<std::string>& problems) {
  settings = ServerSettings{};
  settings.path = ini.path;
  // The list may already hold problems from earlier work; only those added from here on decide the
  // result.
  const size_t before = problems.size();
  const IniSection* server = nullptr;
  // A board with what the later checks need: its section for messages, and which keys were given.
  // `section` points into `ini`, which outlives it. `minutes` stays empty when the key is absent,
  // so that the server's value can fill in.
  struct BoardRead {
    Board board;
    const IniSection* section;
    std::optional<int> minutes;
    bool hasSecret = false;
    bool hasFrom = false;
  };
  std::vector<BoardRead> boards;

  for (const IniSection& section : ini.sections) {
    if (section.name == "server") {
      if (server) {
        problems.push_back(IniProblem(ini, section, "a second [server] section"));
        // The repeated section is skipped whole, so the first one's settings stand.
        continue;
      }
      server = &section;
      std::set<std::string> seen;
      const std::map<std::string, KeyRule> rules = {
          {"door",
           [&](const std::string& value, std::string& why) {
             settings.door = value;
             if (!value.empty() && value[0] == '/') return true;
             why = "the door directory's absolute path is wanted";
             return false;
           }},
          {"nodes",
           [&](const std::string& value, std::string& why) {
             if (ParseNodes(value, settings.firstNode, settings.lastNode)) return true;
             why = "a node number or a range (1-64) within 1 to 32767 is wanted, not \"" + value +
                   "\"";
             return false;
           }},
          {"rlogin", Listener(settings.rlogin)},
          {"telnet", Listener(settings.telnet)},
          {"tag",
           [&](const std::string& value, std::string& why) {
             settings.tag = value;
             if (ValidTag(value)) return true;
             why = "1 to 8 letters and digits are wanted, not \"" + value + "\"";
             return false;
           }},
          {"minutes", Number(1, kMaxMinutes, settings.minutes)},
          {"per_address", Number(1, kMaxPerAddress, settings.perAddress)},
          {"proxy_from", Networks(settings.proxyFrom)},
          {"user",
           [&](const std::string& value, std::string& why) {
             settings.user = value;
             if (!value.empty()) return true;
             why = "an account name is wanted";
             return false;
           }},
      };
      WalkSection(ini, section, rules, problems, seen);
      if (!seen.count("door")) {
        problems.push_back(IniProblem(ini, section, "no door directory (door = /srv/zelkvon)"));
      }
      if (!seen.count("nodes")) {
        problems.push_back(IniProblem(ini, section, "no node numbers (nodes = 1-64)"));
      }
      // Goes by the parsed values and not by `seen`, so a listener whose value was refused counts
      // as none.
      if (!settings.rlogin && !settings.telnet) {
        problems.push_back(
            IniProblem(ini, section, "no listener: rlogin, telnet or both are wanted"));
      }
      continue;
    }
    // The prefix ends in a blank, so [board] and [boards] do not match and are reported below as
    // unknown sections.
    if (section.name.compare(0, kBoardPrefix.size(), kBoardPrefix) == 0) {
      // The rules below write into this object by reference, so it is copied into `boards` only
      // after the walk.
      BoardRead read{{}, &section, {}, false, false};
      std::string tag = section.name.substr(kBoardPrefix.size());
      while (!tag.empty() && tag.front() == ' ') tag.erase(0, 1);
      read.board.tag = tag;
      if (!ValidTag(tag)) {
        problems.push_back(
            IniProblem(ini, section, "a board's tag is 1 to 8 letters and digits: [board ABC]"));
      }
      std::set<std::string> seen;
      int minutes = 0;
      const std::map<std::string, KeyRule> rules = {
          {"secret",
           [&](const std::string& value, std::string& why) {
             read.board.secret = value;
             if (!value.empty()) return true;
             why = "the secret is empty";
             return false;
           }},
          {"from", Networks(read.board.from)},
          {"order",
           [&](const std::string& value, std::string& why) {
             if (value == "synchronet") {
               read.board.field = SecretField::kClientUser;
             } else if (value == "bsd") {
               read.board.field = SecretField::kServerUser;
             } else {
               why = "synchronet or bsd is wanted, not \"" + value + "\"";
               return false;
             }
             return true;
           }},
          {"minutes", Number(1, kMaxMinutes, minutes)},
      };
      WalkSection(ini, section, rules, problems, seen);
      read.hasSecret = seen.count("secret") > 0;
      read.hasFrom = seen.count("from") > 0;
      // Copied only when the key was given. A refused value leaves 0 here, but its problem already
      // makes the whole result false.
      if (seen.count("minutes")) read.minutes = minutes;
      boards.push_back(read);
      continue;
    }
    if (section.name.empty()) {
      // Entries above the first header land in a section with an empty name; each gets its own
      // message.
      for (const IniEntry& entry : section.entries) {
        problems.push_back(IniProblem(ini, entry, "a setting before any [section]"));
      }
      continue;
    }
    problems.push_back(IniProblem(ini, section, "not a section of the server's settings"));
  }
  if (!server) problems.push_back(ini.path + ": no [server] section");

  // From here on `boards` no longer grows, so the pointers kept in the map stay valid.
  std::map<std::string, const BoardRead*> tags;
  for (size_t i = 0; i < boards.size(); ++i) {
    BoardRead& read = boards[i];
    if (!read.hasSecret) problems.push_back(IniProblem(ini, *read.section, "no secret"));
    if (!read.hasFrom) {
      problems.push_back(IniProblem(ini, *read.section, "no from: the addresses it calls from"));
    }
    // emplace leaves an existing tag in place and returns false, so the later board is the one
    // reported. Tags compare byte for byte: "ABC" and "abc" are two boards.
    if (!tags.emplace(read.board.tag, &read).second) {
      problems.push_back(IniProblem(ini, *read.section, "a second board with this tag"));
    }
    // Looks only at earlier boards, so each pair is compared once. An empty secret is left out,
    // since it has been reported already as empty or missing.
    for (size_t j = 0; j < i; ++j) {
      if (!read.board.secret.empty() && boards[j].board.secret == read.board.secret) {
        problems.push_back(IniProblem(
            ini, *read.section,
            "secret: the same as [" + boards[j].section->name + "]'s; every board needs its own"));
      }
    }
    // Done after the section loop so that [server] may stand below the boards. With 45 minutes
    // there, a board without the key gets 45 and one with 30 keeps 30.
    read.board.minutes = read.minutes.value_or(settings.minutes);
    settings.boards.push_back(read.board);
  }
  return problems.size() == before;
}

bool ReadServerSettings(const std::string& path, ServerSettings& settings,
                        std::vector<std::string>& problems) {
  IniFile ini;
  std::string problem;
  struct stat info {};
  // A file that cannot be read ends here with one problem. `info` comes back from the same call
  // and serves the permission check below.
  if (!ReadIniFile(path, ini, problem, &info)) {
    problems.push_back(problem);
    return false;
  }
  bool ok = ParseServerSettings(ini, settings, problems);
  // It holds the boards' secrets.
  if (info.st_mode & S_IROTH) {
    // Checked after parsing, so a file that others may read still gets its other problems listed
    // in the same run.
    problems.push_back(path +
                       ": others may read it, and it holds the boards' secrets (chmod o-rwx)");
    ok = false;
  }
  return ok;
}

// Tells by a [server] section alone whether a file is meant for the server; its settings are not
// checked. The read's message is dropped, and a file that yields no such section is simply not
// one.
bool IsServerSettings(const std::string& path) {
  IniFile ini;
  std::string problem;
  ReadIniFile(path, ini, problem);
  for (const IniSection& section : ini.sections) {
    if (section.name == "server") return true;
  }
  return false;
}
