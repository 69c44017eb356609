// The server's settings file: a [server] section and one [board TAG]
// section per board that may send callers in over RLogin.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "server/address.h"

// Which RLogin field carries the board's secret; the other is the caller.
enum class SecretField {
  kClientUser,  // "synchronet": rlogin -i SECRET -l CALLER
  kServerUser,  // "bsd": the client's user name is the caller
};

struct Board {
  std::string tag;     // from the section's name: [board ABC]
  std::string secret;  // never logged or shown
  std::vector<IpNetwork> from;
  SecretField field = SecretField::kClientUser;
  int minutes = 0;  // the server's when the section gives none
};

struct ServerSettings {
  std::string path;  // of the settings file, for messages
  std::string door;  // the door directory, absolute
  int firstNode = 1;
  int lastNode = 1;
  std::optional<Endpoint> rlogin;
  std::optional<Endpoint> telnet;
  std::string tag = "ZV";
  int minutes = 60;
  int perAddress = 4;
  std::vector<IpNetwork> proxyFrom;
  std::string user;  // "" keeps the starting user
  std::vector<Board> boards;
};

// Tags are 1 to 8 letters and digits: a caller's name on the list is
// NAME@TAG within the width a drop file's name field has.
bool ValidTag(const std::string& tag);

// Reads and checks the settings. Each problem names the file, and where it
// lies in it the line and key; any problem makes the settings unusable.
// `ini` is the file as read (a check shows more of it).
bool ReadServerSettings(const std::string& path, ServerSettings& settings,
                        std::vector<std::string>& problems);
// The same over a file's text, without looking at who may read it.
bool ParseServerSettings(const IniFile& ini, ServerSettings& settings,
                         std::vector<std::string>& problems);
// Whether `path` holds a server's settings (a [server] section) rather than
// a node's configuration.
bool IsServerSettings(const std::string& path);
