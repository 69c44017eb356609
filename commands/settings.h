// The door's settings file zelkvon.ini in the door directory: one
// `key = value` line for each environment setting, so a setting survives a
// board or telnetd that starts the door with a scrubbed environment. The
// environment overrides the file.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kSettingsFileName = "zelkvon.ini";

// Reads `directory`/zelkvon.ini when there is one and sets each of its
// settings in the environment (ZELKVON_CHARSET for charset ...), unless the
// environment already holds a value for it. `applied` gets "key = value"
// for each setting the file gave, the environment's own marked as such.
// False with `problem` ("PATH:LINE: KEY: what") for an unknown key, a
// value the setting cannot take, a key given twice, a section header, or a
// file that cannot be read; nothing is set then.
bool ApplySettingsFile(const std::string& directory, std::vector<std::string>& applied,
                       std::string& problem);
