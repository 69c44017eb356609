/*
 * Carries the settings of the ini file into the process environment, where a variable already
 * holding a value wins. One table drives the key lookup, the value check and the wording of the
 * messages. ApplySettingsFile checks the whole file first and collects the accepted entries, and
 * only then sets variables, so a fault on the last line leaves the environment as it was.
 */
#include "commands/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/error_detail.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "state/convert.h"

namespace {

struct Setting {
  std::string_view key;
  std::string_view variable;
  // The values it takes, "" for any that is not empty (a device's path).
  std::vector<std::string_view> values;
};

// Built once, on the first call, and never changed after. Find hands out pointers into it, and the
// duplicate check compares them, so the rows must keep their addresses.
const std::vector<Setting>& Settings() {
  static const std::vector<Setting> kSettings = {
      {"charset", "ZELKVON_CHARSET", {"cp437", "utf8", "auto"}},
      {"output", "ZELKVON_OUTPUT", {"exact", "diff"}},
      {"telnet", "ZELKVON_TELNET", {"0", "1"}},
      {"com1", "ZELKVON_COM1", {}},
      {"com2", "ZELKVON_COM2", {}},
      {"com3", "ZELKVON_COM3", {}},
      {"com4", "ZELKVON_COM4", {}},
  };
  return kSettings;
}

// Compares without regard to case, for keys and values alike: "Charset = UTF8" is accepted.
bool Same(std::string_view a, std::string_view b) {
  return UCase(std::string(a)) == UCase(std::string(b));
}

const Setting* Find(const std::string& key) {
  for (const Setting& setting : Settings()) {
    if (Same(setting.key, key)) return &setting;
  }
  return nullptr;
}

// Words the list for a message: three values give "cp437, utf8 or auto", two give "exact or diff".
std::string Choices(const Setting& setting) {
  std::string text;
  for (size_t i = 0; i < setting.values.size(); ++i) {
    text += (i == 0                           ? ""
             : i + 1 == setting.values.size() ? " or "
                                              : ", ") +
            std::string(setting.values[i]);
  }
  return text;
}

std::string Keys() {
  std::string text;
  for (const Setting& setting : Settings())
    text += (text.empty() ? "" : ", ") + std::string(setting.key);
  return text;
}

}  // namespace

bool ApplySettingsFile(const std::string& directory, std::vector<std::string>& applied,
                       std::string& problem) {
  // Named in full in every message: the sysop reads them far from here.
  const std::string path =
      AbsolutePath((directory.empty() ? std::string(".") : directory) + "/" + kSettingsFileName);
  std::string text;
  const int err = ReadRegularFile(path, size_t{1} << 20, text, true);
  // No file, or a directory the door cannot look into: nothing set here
  // (the door's own checks of its directory say what is wrong with it).
  if (err == ENOENT || (err != 0 && FileStatusOf(path, true).kind == FileKind::kMissing)) {
    return true;
  }
  // The message uses the returned err, not errno, which the status check above may have changed.
  if (err != 0) {
    problem = path + ": cannot read it: " + std::strerror(err);
    return false;
  }
  IniFile ini;
  if (!ParseIniText(path, text, ini, problem)) return false;

  struct Chosen {
    const Setting* setting;
    const IniEntry* entry;
  };
  // Points into ini's entries, so ini must stay alive and unchanged until the last loop is done.
  std::vector<Chosen> chosen;
  for (const IniSection& section : ini.sections) {
    if (!section.name.empty() || section.line != 0) {
      problem = IniProblem(ini, section, "no section headers here: each line is key = value");
      return false;
    }
    for (const IniEntry& entry : section.entries) {
      const Setting* setting = Find(entry.key);
      if (!setting) {
        problem = IniProblem(ini, entry, "not a setting (" + Keys() + ")");
        return false;
      }
      for (const Chosen& earlier : chosen) {
        // Comparing table rows rather than key text catches "com1" followed by "COM1".
        if (earlier.setting == setting) {
          problem = IniProblem(
              ini, entry, "set twice (first on line " + std::to_string(earlier.entry->line) + ")");
          return false;
        }
      }
      // A setting without a value list takes anything but an empty value; the loop below then has
      // nothing to match.
      bool takes = setting->values.empty() && !entry.value.empty();
      for (std::string_view value : setting->values) {
        if (Same(value, entry.value)) takes = true;
      }
      if (!takes) {
        problem = IniProblem(ini, entry,
                             setting->values.empty()
                                 ? "needs a device's path or stdio"
                                 : "\"" + entry.value + "\" is not " + Choices(*setting));
        return false;
      }
      chosen.push_back({setting, &entry});
    }
  }
  for (const Chosen& c : chosen) {
    const std::string variable(c.setting->variable);
    const char* outside = std::getenv(variable.c_str());
    const std::string line = std::string(c.setting->key) + " = " + c.entry->value;
    // A variable that is set but empty counts as unset, so the file's value applies.
    if (outside && *outside) {
      applied.push_back(line + " (" + variable + "=" + outside + " in the environment wins)");
      continue;
    }
    // Overwriting (the 1) is needed for that empty variable, which setenv would otherwise leave as
    // it is. The value goes in as the file spells it, so "UTF8" is not lowered to "utf8".
    setenv(variable.c_str(), c.entry->value.c_str(), 1);
    applied.push_back(line);
  }
  return true;
}
