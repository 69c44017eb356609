/*
 * Makes a uniquely named directory under /tmp and deletes its whole tree on destruction; the file
 * helpers reach into it through Path. For a drop file, a test takes DoorSysLines, changes entries
 * by index, and passes them through JoinLines to WriteFile.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  char templ[] = "/tmp/zelkvon-test-XXXXXX";
  dir_ = mkdtemp(templ);
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports a failed removal without throwing, which in a destructor
  // would end the test process.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ScratchDir::Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

void ScratchDir::WriteFile(std::string_view name, std::string_view content) const {
  std::ofstream out(Path(name), std::ios::binary);
  out << content;
}

std::string ScratchDir::ReadFile(std::string_view name) const {
  // A file that can't be opened reads as empty text; Exists tells the two apart.
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ScratchDir::Exists(std::string_view name) const { return fs::exists(Path(name)); }

// Entries have no line ends yet and count from 0: "JOHN SMITH", the tenth line, is at index 9.
std::vector<std::string> ScratchDir::DoorSysLines() {
  // clang-format off: five lines of the file to a row
  return {"COM1:",       "2400",
          "8",           "3",
          "19200",       "Y",
          "N",           "Y",
          "N",           "JOHN SMITH",
          "SPRINGFIELD", "555-1234",
          "555-5678",    "SECRET",
          "110",         "42",
          "12/21/94",    "3600",
          "60",          "GR",
          "24",          "N",
          "1,2,3",       "1",
          "12/31/99",    "17",
          "Z",           "5",
          "9",           "120.5",
          "1024",        "01/01/70",
          "C:\\BBS",     "C:\\BBS\\GEN",
          "SYSOP BOB",   "JOHNNY",
          "00:00",       "Y",
          "N",           "N",
          "7",           "0",
          "12/20/94",    "13:55",
          "10:00",       "9999",
          "2",           "300",
          "4500",        "A good caller",
          "3",           "0"};
  // clang-format on
}

std::string ScratchDir::JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too, so {"a", "b"} becomes "a\r\nb\r\n", and an empty list gives
  // empty text.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string ScratchDir::WriteConfig(std::string_view dropFile, std::string_view board) const {
  WriteFile("ZELKVON.CFG",
            std::string(dropFile) + "\r\n" + std::string(board) + "\r\nSam\r\nSysop\r\n");
  return Path("ZELKVON.CFG");
}
