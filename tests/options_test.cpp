// The command line: a configuration path as the door always took it, the
// sysop's options, and every wrong form a usage error rather than a file.
#include "commands/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line and the whole result expected of it; the command and the three text fields are
// all checked, so a row states what stays empty too.
struct Case {
  // Becomes the test's name suffix, so it has to be unique and free of blanks and dashes, which
  // googletest refuses.
  const char* name;
  std::vector<std::string> args;
  Command command;
  // Also set for kConsole and kServe. A bare --console leaves it empty without being an error,
  // while a bare --check or --serve is one.
  std::string config;     // kCall, kCheck
  // A bare --scores or --reset-scores gives a single dot, the current directory.
  std::string directory;  // kScores, kResetScores
  // Left empty where the line is valid, and then the parser's text has to be empty as well.
  std::string problem;    // part of the usage error's text
};

const Case kCases[] = {
    {"ConfigPath", {"/bbs/NODE1.CFG"}, Command::kCall, "/bbs/NODE1.CFG", "", ""},
    // A board that passes its argument text with blanks, or a path with a
    // blank split into two words, still names one file.
    {"BlanksAroundPath", {"  /bbs/NODE1.CFG  "}, Command::kCall, "/bbs/NODE1.CFG", "", ""},
    {"PathSplitAtBlank", {"/bbs/my", "door.cfg"}, Command::kCall, "/bbs/my door.cfg", "", ""},
    {"DashDashEndsOptions", {"--", "-odd.cfg"}, Command::kCall, "-odd.cfg", "", ""},
    {"Help", {"--help"}, Command::kHelp, "", "", ""},
    {"ShortHelp", {"-h"}, Command::kHelp, "", "", ""},
    {"Version", {"--version"}, Command::kVersion, "", "", ""},
    {"Check", {"--check", "/bbs/NODE1.CFG"}, Command::kCheck, "/bbs/NODE1.CFG", "", ""},
    {"ScoresHere", {"--scores"}, Command::kScores, "", ".", ""},
    {"ScoresOfDirectory", {"--scores", "/opt/door"}, Command::kScores, "", "/opt/door", ""},
    {"ResetScores", {"--reset-scores", "/opt/door"}, Command::kResetScores, "", "/opt/door", ""},
    {"ResetScoresHere", {"--reset-scores"}, Command::kResetScores, "", ".", ""},
    {"ConsoleAttach", {"--console", "/bbs/NODE1.CFG"}, Command::kConsole, "/bbs/NODE1.CFG", "", ""},
    {"ConsoleList", {"--console"}, Command::kConsole, "", "", ""},
    {"Serve",
     {"--serve", "/etc/zelkvon/server.ini"},
     Command::kServe,
     "/etc/zelkvon/server.ini",
     "",
     ""},
    {"ServeWithoutSettings", {"--serve"}, Command::kUsageError, "", "", "one settings file"},
    {"ServeTwoFiles", {"--serve", "a", "b"}, Command::kUsageError, "", "", "one settings file"},
    {"ConsoleTwoFiles", {"--console", "a", "b"}, Command::kUsageError, "", "", "one configuration"},
    {"NothingGiven", {}, Command::kUsageError, "", "", "no configuration file"},
    {"BlankArgument", {"   "}, Command::kUsageError, "", "", "no configuration file"},
    {"UnknownOption",
     {"--frobnicate"},
     Command::kUsageError,
     "",
     "",
     "unknown option --frobnicate"},
    {"UnknownBeforePath",
     {"-x", "/bbs/NODE1.CFG"},
     Command::kUsageError,
     "",
     "",
     "unknown option -x"},
    {"BlanksAroundOption", {" --nope "}, Command::kUsageError, "", "", "unknown option --nope"},
    {"CheckWithoutConfig", {"--check"}, Command::kUsageError, "", "", "no configuration file"},
    {"TwoOptions",
     {"--scores", "--reset-scores"},
     Command::kUsageError,
     "",
     "",
     "cannot be combined"},
    {"ScoresTwoDirectories",
     {"--scores", "a", "b"},
     Command::kUsageError,
     "",
     "",
     "one door directory"},
    {"HelpWithFile", {"--help", "x.cfg"}, Command::kUsageError, "", "", "takes no file"},
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ParsesAsTheDoorReadsIt) {
  const Case& c = GetParam();
  const CommandOptions options = ParseCommandLine(c.args);
  // Cast to int so a mismatch prints plain numbers; the parser's own text is added because it
  // tells which rule refused the line.
  EXPECT_EQ(static_cast<int>(options.command), static_cast<int>(c.command)) << options.problem;
  EXPECT_EQ(options.config, c.config);
  EXPECT_EQ(options.directory, c.directory);
  if (c.problem.empty()) {
    EXPECT_EQ(options.problem, "");
  } else {
    // Only a fragment is looked for, so the wording around it may change without touching the
    // table.
    EXPECT_NE(options.problem.find(c.problem), std::string::npos) << options.problem;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

// The usage is what a sysop reads first: it names every option the parser
// takes and the exit statuses.
TEST(UsageTextTest, NamesEveryOptionAndStatus) {
  const std::string usage = UsageText();
  // Command options, environment variables and settings keys are listed by hand; a new one has to
  // be added here to be checked.
  for (const char* option :
       {"--check", "--scores", "--reset-scores", "--console", "--help", "--version", "ZELKVON_COM1",
        "stdio", "ZELKVON_CHARSET", "ZELKVON_TELNET", "ZELKVON_OUTPUT", "zelkvon.ini",
        "charset =", "output =", "telnet =", "com1 ="}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
    // Names without a leading dash are not command options and would be parsed as a path.
    if (option[0] == '-') {
      // Taking the option for a path would give kCall. A usage error passes as well, as --help
      // gives when a file follows it.
      EXPECT_NE(static_cast<int>(ParseCommandLine({option, "."}).command),
                static_cast<int>(Command::kCall))
          << option;
    }
  }
  // The blanks on both sides keep a digit inside a name such as ZELKVON_COM1 from counting as a
  // status.
  for (const char* status : {"  0  ", "  1  ", "  2  "}) {
    EXPECT_NE(usage.find(status), std::string::npos) << status;
  }
  EXPECT_EQ(VersionText(), "Zelk Vondo v1.0\n");
}

}  // namespace
