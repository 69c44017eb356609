// Settings files in the INI form: `[section]` headers and `key = value`
// lines, `;` or `#` comment lines, and a `;` comment after a value when a
// blank stands before it. Parsed by Debian's inih; this unit adds the file
// and line of every key, so a setting that is wrong can be named where it is.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

struct IniEntry {
  std::string key;
  std::string value;
  int line = 0;
};

struct IniSection {
  std::string name;               // "" for the keys before the first header
  int line = 0;                   // of the header; 0 for the keys before it
  std::vector<IniEntry> entries;  // in the order of the file, repeats kept
};

struct IniFile {
  std::string path;                  // as given, for messages
  std::vector<IniSection> sections;  // in the order of the file
};

// Parses `text` as the file `path` holds. A UTF-8 byte-order mark at the
// start reads as if it were not there. False with `problem` ("PATH:LINE:
// what") at the first line that is neither a header, a setting, a comment
// nor blank, or that is longer than a settings line may be.
bool ParseIniText(const std::string& path, const std::string& text, IniFile& ini,
                  std::string& problem);
// Reads a regular file (at most a megabyte) and parses it; `info`, when
// given, gets what fstat says of the file that was read.
bool ReadIniFile(const std::string& path, IniFile& ini, std::string& problem,
                 struct stat* info = nullptr);

// "PATH:LINE: KEY: what", the form of every complaint about a setting.
std::string IniProblem(const IniFile& ini, const IniEntry& entry, const std::string& what);
// "PATH:LINE: [NAME]: what", for a section as a whole.
std::string IniProblem(const IniFile& ini, const IniSection& section, const std::string& what);
