/*
 * Turns the program's arguments into one CommandOptions and holds the texts for --help and
 * --version. ParseCommandLine works in two stages: a loop sorts the arguments into at most one
 * option and a list of operands, then a switch on the chosen command checks the operands and
 * stores them as config or directory. The first fault found ends the parse through Usage, which
 * hands back kUsageError with the problem's text.
 */
#include "commands/options.h"

#include <optional>
#include <string_view>

#include "state/convert.h"

namespace {

// Starts from fresh options, so config and directory stay empty and nothing parsed before the
// fault reaches the caller.
CommandOptions Usage(std::string problem) {
  CommandOptions options;
  options.command = Command::kUsageError;
  options.problem = std::move(problem);
  return options;
}

struct OptionName {
  std::string_view name;
  Command command;
};
// Names match exactly, case included, so --Check is unknown. kCall and kUsageError have no entry:
// the first is what remains when no option is given, the second comes from Usage alone. A new
// option needs an entry here and a case in ParseCommandLine's switch.
constexpr OptionName kOptions[] = {
    {"--help", Command::kHelp},       {"-h", Command::kHelp},
    {"--version", Command::kVersion}, {"--check", Command::kCheck},
    {"--scores", Command::kScores},   {"--reset-scores", Command::kResetScores},
    {"--console", Command::kConsole}, {"--serve", Command::kServe},
};

}  // namespace

CommandOptions ParseCommandLine(const std::vector<std::string>& args) {
  // Stays empty until an option is met, which tells "no option yet" apart from every Command
  // value.
  std::optional<Command> chosen;
  std::string chosenName;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    // The trimmed word serves only to recognize options; operands keep the argument as given, and
    // the switch trims where it should.
    const std::string word = Trim(arg);
    // A blank argument is an operand too, so --help followed by "" is refused as having a file. A
    // lone "-" is not one: it goes on to the table and ends as an unknown option.
    if (optionsEnded || word.empty() || word[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    // Only the first "--" is swallowed. After it the test above takes everything, so "-- -x.cfg"
    // gives the operand "-x.cfg" and a second "--" would be an operand as well.
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionName* known = nullptr;
    for (const OptionName& option : kOptions) {
      if (option.name == word) known = &option;
    }
    if (!known) return Usage("unknown option " + word);
    // Giving the same option twice is refused as well, as is -h with --help. An unknown name is
    // reported before this, so "--check --foo" complains of --foo.
    if (chosen) return Usage(chosenName + " and " + word + " cannot be combined");
    chosen = known->command;
    chosenName = word;
  }

  CommandOptions options;
  // Options and operands may come in either order: "NODE.CFG --check" parses as "--check NODE.CFG"
  // does.
  options.command = chosen.value_or(Command::kCall);
  switch (options.command) {
    case Command::kHelp:
    case Command::kVersion:
      if (!operands.empty()) return Usage(chosenName + " takes no file");
      break;
    case Command::kCall:
    case Command::kCheck: {
      std::string joined;
      // A path with blanks needs no quotes here: the arguments MY and NODE.CFG become "MY
      // NODE.CFG". Blank arguments alone trim down to nothing and count as no file.
      for (size_t i = 0; i < operands.size(); ++i) joined += (i ? " " : "") + operands[i];
      options.config = Trim(joined);
      if (options.config.empty()) return Usage("no configuration file given");
      break;
    }
    case Command::kServe:
      // Unlike a call's path, this one is not joined from pieces: a settings path with blanks must
      // arrive as one argument.
      if (operands.size() != 1) return Usage("--serve takes one settings file");
      options.config = Trim(operands[0]);
      break;
    case Command::kConsole:
      if (operands.size() > 1) return Usage("--console takes one configuration file");
      // An empty config is a valid result here and asks for the list of doors, so it must not be
      // turned into a usage error.
      options.config = operands.empty() ? "" : Trim(operands[0]);
      break;
    case Command::kScores:
    case Command::kResetScores:
      if (operands.size() > 1) return Usage(chosenName + " takes one door directory");
      // The directory is kept untrimmed, unlike the configuration paths.
      options.directory = operands.empty() ? "." : operands[0];
      break;
    // No table entry leads here; the case keeps the switch naming every Command.
    case Command::kUsageError: break;
  }
  return options;
}

std::string VersionText() { return "Zelk Vondo v1.0\n"; }

// Nothing ties this text to kOptions or to the settings table in commands/settings.cpp, so a
// change to either has to be made here by hand.
std::string UsageText() {
  return "Usage: zelkvon CONFIG\n"
         "       zelkvon --check CONFIG\n"
         "       zelkvon --scores [DIR]\n"
         "       zelkvon --reset-scores [DIR]\n"
         "       zelkvon --console [CONFIG]\n"
         "       zelkvon --serve SETTINGS\n"
         "       zelkvon --help | --version\n"
         "\n"
         "Plays Zelk Vondo with the caller the board's drop file describes. CONFIG is\n"
         "the node's configuration file, four lines: the path of the drop file\n"
         "(PCBOARD.SYS, DOOR.SYS, DOOR32.SYS, CALLINFO.BBS or DORINFOx.DEF), the board's\n"
         "name, the sysop's first name and last name. The door works in its current\n"
         "directory: its display files, the score list ZELKVON.BUL, the bulletins and\n"
         "the error log JAMBIK.ERR are there.\n"
         "\n"
         "Options:\n"
         "  --check CONFIG        check a node's setup without a caller and print one\n"
         "                        line per check; nothing is opened on the line\n"
         "  --scores [DIR]        print the top-ten list of a door directory (the\n"
         "                        current one by default)\n"
         "  --reset-scores [DIR]  empty the list to ten NO NAME entries at 0 and\n"
         "                        rewrite both bulletins; the old list is kept\n"
         "                        beside it as a dated copy\n"
         "  --console [CONFIG]    attach this terminal to the sysop's console of the\n"
         "                        door running for CONFIG (Ctrl-] detaches), or list\n"
         "                        the doors running in the current directory\n"
         "  --serve SETTINGS      run the door game server in the foreground: boards\n"
         "                        connect over RLogin, guests over telnet, one door\n"
         "                        process per call (--check SETTINGS checks them)\n"
         "  --help                print this text\n"
         "  --version             print the name and version\n"
         "\n"
         "Settings: a line \"key = value\" of zelkvon.ini in the door directory (no\n"
         "section header), or the variable ZELKVON_KEY, which overrides the file:\n"
         "  com1 = ... com4 =     ZELKVON_COM1 ... ZELKVON_COM4\n"
         "                        the device of a port (/dev/ttyS0 ... /dev/ttyS3 when\n"
         "                        unset); \"stdio\" makes the door's standard input and\n"
         "                        output the caller's line. A drop file naming no port\n"
         "                        (COM0:, COM0, port 0) plays on COM1's line when it is\n"
         "                        set, unless that line is the door's own terminal\n"
         "  charset =             ZELKVON_CHARSET: what the caller's terminal reads:\n"
         "                        cp437 (the default), utf8, or auto (asked of the\n"
         "                        terminal at the start)\n"
         "  output =              ZELKVON_OUTPUT: exact (the default) sends every byte;\n"
         "                        diff, for slow modems, only what changes on screen\n"
         "  telnet =              ZELKVON_TELNET: 1 (the default) speaks telnet on a\n"
         "                        socket line; 0 when the board strips it\n"
         "\n"
         "Exit status:\n"
         "  0  the call ended as calls end (quit, out of cash, time up, idle, F8,\n"
         "     carrier lost), or the option did its work (--serve: stopped in order)\n"
         "  1  a run-time error stopped the door (its line is in JAMBIK.ERR), another\n"
         "     door holds the node, or a check found a problem\n"
         "  2  a configuration error (a drop-file name of no known format, a bad\n"
         "     zelkvon.ini), a settings error or a bad command line\n";
}
