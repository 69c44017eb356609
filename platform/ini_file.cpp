/*
 * Turns settings text into sections and entries that remember their line numbers. ReadIniFile
 * reads a file through one descriptor and hands the text to ParseIniText, which runs inih with one
 * Feed as both its input stream and its handler data. NextLine supplies a line, counts it and
 * opens a section at a header; OnSetting then files the key under the last section with that
 * count, so the two must share the Feed.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <ini.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "platform/safe_file.h"

namespace {

constexpr size_t kFileLimit = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// inih asks for the text a line at a time; counting them here gives each
// key its line, which the library's handler is not told.
struct Feed {
  std::string_view text;
  size_t at = 0;
  int line = 0;
  int tooLong = 0;  // the first line that did not fit inih's buffer
  IniFile* ini = nullptr;
};

char* NextLine(char* buffer, int size, void* stream) {
  auto& feed = *static_cast<Feed*>(stream);
  if (feed.at >= feed.text.size()) return nullptr;
  const size_t end = feed.text.find('\n', feed.at);
  const size_t stop = end == std::string_view::npos ? feed.text.size() : end + 1;
  ++feed.line;
  // The newline and the closing zero must fit too: with a size of 200, a line of 199 bytes passes
  // whole and one of 200 is cut to 199. The cut tail is skipped, so later line numbers stay right.
  size_t length = stop - feed.at;
  if (length + 1 > static_cast<size_t>(size)) {
    if (!feed.tooLong) feed.tooLong = feed.line;
    length = static_cast<size_t>(size) - 1;
  }
  std::memcpy(buffer, feed.text.data() + feed.at, length);
  buffer[length] = '\0';
  feed.at = stop;
  // A header opens its section even when no key follows it.
  std::string_view rest(buffer, length);
  // A blank line yields npos here; the min turns that into the whole length, since removing more
  // than the view holds is undefined.
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  if (!rest.empty() && rest[0] == '[') {
    const size_t close = rest.find(']');
    std::string_view name = rest.substr(1, close == std::string_view::npos ? 0 : close - 1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (close != std::string_view::npos) {
      feed.ini->sections.push_back({std::string(name), feed.line, {}});
    }
  }
  return buffer;
}

int OnSetting(void* user, const char* section, const char* key, const char* value) {
  auto& feed = *static_cast<Feed*>(user);
  auto& sections = feed.ini->sections;
  if (sections.empty() || sections.back().name != section) {
    sections.push_back({section, 0, {}});
  }
  sections.back().entries.push_back({key, value, feed.line});
  return 1;
}

}  // namespace

bool ParseIniText(const std::string& path, const std::string& text, IniFile& ini,
                  std::string& problem) {
  ini = IniFile{path, {}};
  Feed feed;
  feed.text = text;
  if (feed.text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    feed.text.remove_prefix(kByteOrderMark.size());
  }
  feed.ini = &ini;
  const int bad = ini_parse_stream(NextLine, &feed, OnSetting, &feed);
  const int first = feed.tooLong && (bad <= 0 || feed.tooLong < bad) ? feed.tooLong : bad;
  if (first == 0) return true;
  problem =
      path + ":" + std::to_string(first) + ": " +
      (first == feed.tooLong ? "line too long" : "not a [section], a key = value or a comment");
  if (first < 0) problem = path + ": cannot be parsed";
  return false;
}

bool ReadIniFile(const std::string& path, IniFile& ini, std::string& problem, struct stat* info) {
  const int fd = OpenRegularFile(path, O_RDONLY, false, true);
  if (fd < 0) {
    problem = path + ": " + (fd == -ENODEV ? "not a regular file" : std::strerror(-fd));
    return false;
  }
  std::string text;
  const int err = ReadBounded(fd, kFileLimit, text);
  // Asked of the open descriptor, so it describes the file just read even if the name now leads to
  // another.
  if (info) fstat(fd, info);
  close(fd);
  if (err != 0) {
    problem = path + ": " + std::strerror(err);
    return false;
  }
  return ParseIniText(path, text, ini, problem);
}

std::string IniProblem(const IniFile& ini, const IniEntry& entry, const std::string& what) {
  return ini.path + ":" + std::to_string(entry.line) + ": " + entry.key + ": " + what;
}

std::string IniProblem(const IniFile& ini, const IniSection& section, const std::string& what) {
  return ini.path + ":" + std::to_string(section.line) + ": [" + section.name + "]: " + what;
}
