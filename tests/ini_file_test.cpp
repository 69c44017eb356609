/*
 * Turns small INI texts into sections and entries and checks that names, values, order, repeats
 * and line numbers survive, or that the right message comes back. Most cases hand ParseIniText a
 * string under the path s.ini, which then reappears in the expected messages; the last one goes
 * through ReadIniFile and a real directory. Parse and ProblemOf wrap the two outcomes, success and
 * refusal.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// A failed parse is recorded but does not stop the test, since ASSERT_TRUE cannot be used in a
// function that returns a value. Assert the section count before indexing into the result.
IniFile Parse(const std::string& text) {
  IniFile ini;
  std::string problem;
  EXPECT_TRUE(ParseIniText("s.ini", text, ini, problem)) << problem;
  return ini;
}

std::string ProblemOf(const std::string& text) {
  IniFile ini;
  std::string problem;
  EXPECT_FALSE(ParseIniText("s.ini", text, ini, problem));
  return problem;
}

TEST(IniFile, SectionsKeysValuesAndLinesInTheFileOrder) {
  const IniFile ini = Parse(
      "; a comment\n"
      "[server]\n"
      "door    = /srv/zelkvon          ; the door directory\n"
      "nodes = 1-64\r\n"
      "\n"
      "# another comment\n"
      "[board ABC]   ; one board\n"
      "secret=s;not a comment\n"
      "from = 192.0.2.0/24, 127.0.0.1\n");
  ASSERT_EQ(ini.sections.size(), 2u);
  EXPECT_EQ(ini.sections[0].name, "server");
  EXPECT_EQ(ini.sections[0].line, 2);
  ASSERT_EQ(ini.sections[0].entries.size(), 2u);
  EXPECT_EQ(ini.sections[0].entries[0].key, "door");
  EXPECT_EQ(ini.sections[0].entries[0].value, "/srv/zelkvon");
  EXPECT_EQ(ini.sections[0].entries[0].line, 3);
  // This line ends in \r\n, so the value also shows that the carriage return is stripped.
  EXPECT_EQ(ini.sections[0].entries[1].value, "1-64");
  EXPECT_EQ(ini.sections[0].entries[1].line, 4);
  EXPECT_EQ(ini.sections[1].name, "board ABC");
  EXPECT_EQ(ini.sections[1].line, 7);
  ASSERT_EQ(ini.sections[1].entries.size(), 2u);
  // A `;` with no blank before it is part of the value.
  EXPECT_EQ(ini.sections[1].entries[0].value, "s;not a comment");
  EXPECT_EQ(ini.sections[1].entries[1].value, "192.0.2.0/24, 127.0.0.1");
  EXPECT_EQ(ini.sections[1].entries[1].line, 9);
}

TEST(IniFile, AByteOrderMarkReadsAsIfItWereNotThere) {
  // Left in place, the three mark bytes would stand before the [ and the line would not begin as a
  // header.
  const IniFile ini = Parse("\xEF\xBB\xBF[server]\nnodes = 1-4\n");
  ASSERT_EQ(ini.sections.size(), 1u);
  EXPECT_EQ(ini.sections[0].name, "server");
  EXPECT_EQ(ini.sections[0].entries.at(0).key, "nodes");
}

TEST(IniFile, EmptySectionsAndRepeatsAreKept) {
  const IniFile ini = Parse("[board A]\n[board B]\nkey = 1\nkey = 2\n[board A]\n");
  ASSERT_EQ(ini.sections.size(), 3u);
  EXPECT_EQ(ini.sections[0].name, "board A");
  EXPECT_TRUE(ini.sections[0].entries.empty());
  EXPECT_EQ(ini.sections[1].entries.size(), 2u);
  EXPECT_EQ(ini.sections[2].line, 5);
}

TEST(IniFile, KeysBeforeAnyHeaderHaveTheNamelessSection) {
  const IniFile ini = Parse("key = value\n[s]\n");
  ASSERT_EQ(ini.sections.size(), 2u);
  EXPECT_EQ(ini.sections[0].name, "");
  EXPECT_EQ(ini.sections[0].entries.at(0).line, 1);
}

TEST(IniFile, ErrorsNameTheFileAndTheFirstBadLine) {
  struct Case {
    // A null problem marks text that must parse: an empty value is allowed.
    std::string text;
    const char* problem;
  } cases[] = {
      {"[server]\nnodes 1-4\nrlogin\n", "s.ini:2: not a [section], a key = value or a comment"},
      {"[server\n", "s.ini:1: not a [section], a key = value or a comment"},
      {"[s]\nkey = \n", nullptr},
      {"[s]\nkey = " + std::string(300, 'x') + "\nbad\n", "s.ini:2: line too long"},
  };
  for (const Case& c : cases) {
    IniFile ini;
    std::string problem;
    const bool ok = ParseIniText("s.ini", c.text, ini, problem);
    if (!c.problem) {
      EXPECT_TRUE(ok) << c.text;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_EQ(problem, c.problem);
    }
  }
  EXPECT_EQ(ProblemOf("[a]\nx=1\n\nfoo\n"), "s.ini:4: not a [section], a key = value or a comment");
}

TEST(IniFile, ProblemsNameFileLineAndKey) {
  const IniFile ini = Parse("[server]\n\nnodes = 0\n");
  // The overload for an entry prints its key, the one for a section its bracketed name.
  EXPECT_EQ(IniProblem(ini, ini.sections[0].entries[0], "no node 0"), "s.ini:3: nodes: no node 0");
  EXPECT_EQ(IniProblem(ini, ini.sections[0], "empty"), "s.ini:1: [server]: empty");
}

TEST(IniFile, ReadsAFileAndTellsWhatItIs) {
  ScratchDir dir;
  dir.WriteFile("server.ini", "[server]\nnodes = 1-2\n");
  // Set outright, because the mode a new file gets depends on the umask.
  chmod(dir.Path("server.ini").c_str(), 0640);
  IniFile ini;
  std::string problem;
  struct stat info {};
  ASSERT_TRUE(ReadIniFile(dir.Path("server.ini"), ini, problem, &info)) << problem;
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ini.path, dir.Path("server.ini"));
  EXPECT_EQ(ini.sections.at(0).entries.at(0).value, "1-2");

  EXPECT_FALSE(ReadIniFile(dir.Path("missing.ini"), ini, problem));
  EXPECT_EQ(problem, dir.Path("missing.ini") + ": No such file or directory");
  // The directory itself: opening one for reading can succeed on Linux, yet it must be refused.
  EXPECT_FALSE(ReadIniFile(dir.Path(""), ini, problem));
}

}  // namespace
