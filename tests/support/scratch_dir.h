// A fresh directory for one test, removed with everything in it at the end,
// and the files a door directory holds. The end-to-end tests use it alone;
// the in-process harness makes it the door's working directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Files in the directory ("" names the directory itself, with its slash).
  std::string Path(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view content) const;
  std::string ReadFile(std::string_view name) const;
  bool Exists(std::string_view name) const;

  // A 52-line DOOR.SYS (CR LF) for a caller; lines can be changed first.
  static std::vector<std::string> DoorSysLines();
  static std::string JoinLines(const std::vector<std::string>& lines);
  // Writes ZELKVON.CFG naming `dropFile`, and returns the config's name.
  std::string WriteConfig(std::string_view dropFile, std::string_view board = "Test Board") const;

 private:
  std::string dir_;
};
