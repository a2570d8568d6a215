// Parses the tool's arguments (see command_line.h).
#include "command_line.h"

#include <odbcinst.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Exact and case-sensitive, so "Add" is not the command "add". Neither argument may be null, which
// is why findOption tests the alias first.
bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Commands as bits, for the options' table.
enum : unsigned {
  // One bit per command word lets an option name its commands as an OR of bits, tested with a
  // single &. Edit has its own bit although it shares an action with configure.
  cmdAdd = 1u << 0,
  cmdConfigure = 1u << 1,
  cmdEdit = 1u << 2,
  cmdRemove = 1u << 3,
  cmdList = 1u << 4,
  cmdShow = 1u << 5,
  cmdTest = 1u << 6,
  cmdKeywords = 1u << 7,
  cmdRegister = 1u << 8,
  cmdUnregister = 1u << 9,
  cmdDoctor = 1u << 10,
  cmdExport = 1u << 11,
  cmdApply = 1u << 12,
  cmdDrivers = 1u << 13,
  // The commands whose action has a SQLConfigDataSource request in configRequest. parseCommandLine
  // also uses the set to decide which commands need a data-source name.
  cmdRequests = cmdAdd | cmdConfigure | cmdEdit | cmdRemove,
  // Leaves out edit, so a row that wants both must add cmdEdit itself, as --json does.
  cmdWrites = cmdAdd | cmdConfigure | cmdRemove | cmdRegister | cmdUnregister | cmdApply,
};

struct CommandWord {
  const char* word;
  ToolAction action;
  // Tells edit from configure where the action no longer can. The parser tests this bit, not the
  // action, when the two words differ.
  unsigned bit;
};
constexpr CommandWord commandWords[] = {
    {"add", ToolAction::add, cmdAdd},
    {"configure", ToolAction::configure, cmdConfigure},
    {"edit", ToolAction::configure, cmdEdit},
    {"remove", ToolAction::remove, cmdRemove},
    {"list", ToolAction::list, cmdList},
    {"show", ToolAction::show, cmdShow},
    {"test", ToolAction::test, cmdTest},
    {"keywords", ToolAction::keywords, cmdKeywords},
    {"register-driver", ToolAction::registerDriver, cmdRegister},
    {"unregister-driver", ToolAction::unregisterDriver, cmdUnregister},
    {"doctor", ToolAction::doctor, cmdDoctor},
    {"export", ToolAction::exportDataSource, cmdExport},
    {"apply", ToolAction::apply, cmdApply},
    {"drivers", ToolAction::drivers, cmdDrivers},
};

// The order is free: options are found by their spelling in knownOptions, never by the number of
// their id.
enum class OptionId {
  system, user, all, driver, interactive, gui, ifExists, update, dryRun, json, names,
  driverLib, setupLib, description, fix, fileDsn, fromFileDsn, timeout, diff, check, ifMissing, values,
};
struct OptionInfo {
  const char* name;
  const char* alias;  // a second spelling, or null
  OptionId id;
  // If true, the value comes from "--name=value" or from the next argument. If false, "--json=x"
  // matches no row and ends as an unknown option.
  bool takesValue;
  unsigned commands;  // the commands it applies to
};
// The one place that says which command accepts which option. A new option needs a row here, an
// OptionId and a case in apply(); conflicts between options are checked in parseCommandLine.
constexpr OptionInfo knownOptions[] = {
    {"--system", nullptr, OptionId::system, false, cmdRequests | cmdList | cmdShow | cmdTest | cmdApply | cmdExport},
    {"--user", nullptr, OptionId::user, false, cmdList | cmdApply | cmdExport},
    {"--all", nullptr, OptionId::all, false, cmdList | cmdExport},
    {"--driver", nullptr, OptionId::driver, true, cmdRequests},
    {"-i", "--interactive", OptionId::interactive, false, cmdAdd | cmdConfigure | cmdEdit | cmdRemove},
    {"--gui", nullptr, OptionId::gui, false, cmdAdd | cmdConfigure | cmdEdit},
    {"--if-exists", nullptr, OptionId::ifExists, false, cmdConfigure | cmdEdit | cmdRemove},
    {"--update", nullptr, OptionId::update, false, cmdAdd},
    {"--dry-run", nullptr, OptionId::dryRun, false, cmdAdd | cmdConfigure | cmdRemove | cmdDoctor},
    {"--json", nullptr, OptionId::json, false,
     cmdList | cmdShow | cmdTest | cmdKeywords | cmdWrites | cmdEdit | cmdExport | cmdDrivers | cmdDoctor},
    {"--diff", nullptr, OptionId::diff, false, cmdAdd | cmdConfigure | cmdRemove | cmdApply},
    {"--check", nullptr, OptionId::check, false, cmdApply},
    {"--if-missing", nullptr, OptionId::ifMissing, false, cmdRegister},
    {"--values", nullptr, OptionId::values, true, cmdKeywords},
    {"--names", nullptr, OptionId::names, false, cmdList | cmdKeywords},
    {"--driver-lib", nullptr, OptionId::driverLib, true, cmdRegister},
    {"--setup-lib", nullptr, OptionId::setupLib, true, cmdRegister},
    {"--description", nullptr, OptionId::description, true, cmdRegister | cmdUnregister},
    {"--fix", nullptr, OptionId::fix, false, cmdDoctor},
    {"--file-dsn", nullptr, OptionId::fileDsn, true, cmdDoctor | cmdExport},
    {"--from-file-dsn", nullptr, OptionId::fromFileDsn, true, cmdAdd},
    {"--timeout", nullptr, OptionId::timeout, true, cmdDoctor | cmdTest},
};

struct SeenOption {
  // Points into knownOptions and is never null. Both spellings of an option share one row, so
  // comparing these pointers compares options.
  const OptionInfo* info;
  const char* word;  // as typed, for messages
};

// The option named by word ("--driver" or "--driver=x"); *inlineValue receives the text
// after '=' of the second form.
const OptionInfo* findOption(const char* word, const char** inlineValue) {
  *inlineValue = nullptr;
  for (const auto& info : knownOptions) {
    if (equals(word, info.name) || (info.alias && equals(word, info.alias))) return &info;
    // Only the main name has the '=' form; the one alias belongs to an option without a value.
    const size_t n = std::strlen(info.name);
    // The '=' test keeps a name from matching a longer one: "--driver-lib=x" begins with
    // "--driver", but the character at index 8 is '-', so the search goes on to its own row.
    if (info.takesValue && std::strncmp(word, info.name, n) == 0 && word[n] == '=') {
      *inlineValue = word + n + 1;
      return &info;
    }
  }
  return nullptr;
}

// Leaves outcome.line at its defaults. The command stays null for errors found before the command
// word is recognised.
ParseOutcome failure(UsageError error, const char* culprit, const char* command = nullptr) {
  ParseOutcome outcome;
  outcome.error = error;
  outcome.culprit = culprit;
  outcome.command = command;
  return outcome;
}

// Checks one KEY=VALUE argument; UsageError::none when it may be passed on.
UsageError checkPair(const char* pair) {
  // The first '=' ends the key, so a value may hold further ones: "A=b=c" has the key "A". An
  // empty value ("A=") passes too.
  const char* equalsSign = std::strchr(pair, '=');
  if (equalsSign == nullptr) return UsageError::pairWithoutEquals;
  // The length is tested as well as the letters below: "dsn=x" has a key of 3 characters and is
  // refused, while "DSNX=1" has 4 and passes.
  if (equalsSign == pair) return UsageError::emptyKey;
  // The setup library compares keywords without regard to case.
  if (equalsSign - pair == 3 && strncasecmp(pair, "DSN", 3) == 0) return UsageError::dsnAsKey;
  return UsageError::none;
}

// The value is null for options that take none. Options are applied in the order typed, so when
// one with a value is repeated the last value wins.
void apply(CommandLine* line, OptionId id, const char* value) {
  switch (id) {
    case OptionId::system: line->scope = Scope::system; break;
    case OptionId::user: line->scope = Scope::user; break;
    case OptionId::all: line->scope = Scope::all; break;
    case OptionId::driver: line->driver = value; break;
    case OptionId::interactive: line->interactive = true; break;
    // Implies -i, so the checks against interactive lines cover --gui without naming it.
    case OptionId::gui:
      line->interactive = true;
      line->gui = true;
      break;
    case OptionId::ifExists: line->ifExists = true; break;
    case OptionId::update: line->update = true; break;
    case OptionId::dryRun: line->dryRun = true; break;
    case OptionId::json: line->json = true; break;
    case OptionId::names: line->namesOnly = true; break;
    case OptionId::driverLib: line->driverLib = value; break;
    case OptionId::setupLib: line->setupLib = value; break;
    case OptionId::description: line->description = value; break;
    case OptionId::fix: line->fix = true; break;
    case OptionId::fileDsn: line->fileDsn = value; break;
    case OptionId::fromFileDsn: line->fromFileDsn = value; break;
    case OptionId::timeout: break;  // checked and set by the caller
    case OptionId::diff: line->diff = true; break;
    case OptionId::check: line->check = true; break;
    case OptionId::ifMissing: line->ifMissing = true; break;
    case OptionId::values: line->valuesOf = value; break;
  }
}

// These three write the same field, so the parser lets at most one of them appear on a line.
bool isScope(OptionId id) { return id == OptionId::system || id == OptionId::user || id == OptionId::all; }

}  // namespace

// Works in two passes because options may precede the command: the first sorts the arguments
// without knowing the command, the second checks each option against it. Then come the conflicts
// between options, and last the remaining words are handed out as file, names or pairs. The first
// error found is returned at once.
ParseOutcome parseCommandLine(int argc, const char* const* argv) {
  // First pass: options (anywhere until "--") and the other words in order.
  std::vector<SeenOption> options;
  // words[0] becomes the command. The entries are argv pointers, not copies.
  std::vector<const char*> words;
  // Runs parallel to options: values[i] belongs to options[i], so both must be pushed together.
  std::vector<const char*> values;  // the value of each option that takes one (or null)
  bool optionsEnded = false;
  for (int at = 1; at < argc; ++at) {
    // An empty argument has '\0' as its first character and so counts as a word, not an option.
    const char* word = argv[at];
    // A lone "-" is standard input, a word (only apply takes it).
    if (optionsEnded || word[0] != '-' || equals(word, "-")) {
      words.push_back(word);
      continue;
    }
    if (equals(word, "--")) {
      optionsEnded = true;
      continue;
    }
    // Answered on the spot, so nothing after it is checked, nor is a command needed. An unknown
    // option before it is still reported first, and after "--" it is an ordinary word.
    if (equals(word, "--help") || equals(word, "-h")) {
      ParseOutcome outcome;
      outcome.line.action = ToolAction::help;
      return outcome;
    }
    if (equals(word, "--version")) {
      ParseOutcome outcome;
      outcome.line.action = ToolAction::version;
      return outcome;
    }
    const char* inlineValue = nullptr;
    const OptionInfo* info = findOption(word, &inlineValue);
    if (!info) return failure(UsageError::unknownOption, word);
    const char* value = inlineValue;
    // Tests for null, not for empty text: "--driver=" gives an empty value and does not swallow
    // the next argument.
    if (info->takesValue && !value) {
      if (at + 1 >= argc) return failure(UsageError::missingOptionValue, word);
      // Takes the next argument whatever it looks like, even with a leading dash, and steps past
      // it so that the loop does not read it again.
      value = argv[++at];
    }
    options.push_back({info, word});
    values.push_back(value);
  }
  if (words.empty()) return failure(UsageError::noCommand, nullptr);

  const char* command = words[0];
  const CommandWord* found = nullptr;
  for (const auto& c : commandWords)
    if (equals(command, c.word)) found = &c;
  if (!found) return failure(UsageError::unknownCommand, command);

  // The first pass let "-" through as a word because the command was not known yet. Here it is
  // refused for every command but apply, even after "--".
  if (found->bit != cmdApply)
    for (const char* word : words)
      if (equals(word, "-")) return failure(UsageError::unknownOption, word);

  CommandLine line;
  line.action = found->action;
  // Set before the options are applied, so edit meets the same conflict checks as a typed -i.
  if (found->bit == cmdEdit) line.interactive = true;
  const SeenOption* scopeSeen = nullptr;
  for (size_t i = 0; i < options.size(); ++i) {
    const SeenOption& seen = options[i];
    // Reports the spelling the user typed, which may be the alias.
    if ((seen.info->commands & found->bit) == 0)
      return failure(UsageError::optionNotForCommand, seen.word, command);
    if (isScope(seen.info->id)) {
      // Repeating the same scope is allowed; "--user --system" fails with --system as the culprit.
      if (scopeSeen && scopeSeen->info != seen.info)
        return failure(UsageError::conflictingOptions, seen.word, command);
      scopeSeen = &seen;
    }
    if (seen.info->id == OptionId::timeout) {
      // Whole seconds, 1 to one hour: the connection test's login timeout.
      char* end = nullptr;
      // The end pointer catches trailing text: "30" stops at the terminator and passes, "30s"
      // stops at 's' and fails. A number too large for long comes back as LONG_MAX or LONG_MIN,
      // which the range test refuses.
      const long seconds = std::strtol(values[i], &end, 10);
      if (!values[i][0] || *end != '\0' || seconds < 1 || seconds > 3600)
        return failure(UsageError::badOptionValue, seen.word, command);
      line.timeoutSeconds = seconds;
      line.timeoutGiven = true;
    }
    apply(&line, seen.info->id, values[i]);
  }
  // Lets a caller tell a typed --user from the default scope, which is also user.
  line.scopeGiven = scopeSeen != nullptr;
  if (found->action == ToolAction::list && !scopeSeen) line.scope = Scope::all;
  // The conflict checks run after the loop, on the finished line, so the order in which the
  // options were typed does not matter.
  if (line.json && line.namesOnly) return failure(UsageError::conflictingOptions, "--names", command);
  if (line.valuesOf && (line.json || line.namesOnly)) return failure(UsageError::conflictingOptions, "--values", command);
  if (line.dryRun && line.interactive) return failure(UsageError::conflictingOptions, "--dry-run", command);
  // The sheet's outcome is reported as JSON (read back once it is closed); a diff of
  // what the sheet will write cannot be shown before it opens.
  if (line.diff && line.interactive) return failure(UsageError::conflictingOptions, "--diff", command);
  // The options' table accepts -i for remove so that this more exact error is reached instead of
  // optionNotForCommand.
  if (line.action == ToolAction::remove && line.interactive)
    return failure(UsageError::interactiveRemove, nullptr, command);
  // export --file-dsn writes one data source to a file; the plain export prints the state.
  if (line.action == ToolAction::exportDataSource && line.fileDsn && (line.json || line.scope == Scope::all))
    return failure(UsageError::conflictingOptions, line.json ? "--json" : "--all", command);
  if (line.action == ToolAction::doctor && line.fileDsn && line.fix)
    return failure(UsageError::conflictingOptions, "--fix", command);
  // Without --fix doctor has nothing to write, so a dry run alone is refused and the message names
  // the option to add.
  if (line.action == ToolAction::doctor && line.dryRun && !line.fix)
    return failure(UsageError::missingOption, "--fix", command);
  if (line.fromFileDsn && line.interactive)
    return failure(UsageError::conflictingOptions, "--from-file-dsn", command);

  // Index of the first word not yet used. Each step below moves it past what it takes, and the
  // last loop deals with the rest.
  size_t next = 1;
  if (found->bit == cmdApply) {
    if (next >= words.size()) return failure(UsageError::missingFile, command, command);
    line.dsn = words[next++];
  }
  // Takes all the remaining words as names, so the pair loop at the end finds nothing left.
  if (found->bit == cmdExport && !line.fileDsn)
    for (; next < words.size(); ++next) line.names.push_back(words[next]);
  // Export needs exactly one name when it writes a file data source; otherwise its names were
  // collected above.
  const bool takesName = found->bit & (cmdRequests | cmdShow | cmdTest) || (found->bit == cmdExport && line.fileDsn);
  // doctor takes one name or none (the installation); with --file-dsn none.
  if (found->bit == cmdDoctor) {
    if (next < words.size()) {
      if (line.fileDsn) return failure(UsageError::unexpectedArgument, words[next], command);
      line.dsn = words[next++];
    }
  }
  // show takes settings too: it shows the data source as they would leave it.
  const bool takesPairs = found->bit & (cmdAdd | cmdConfigure | cmdEdit | cmdShow);
  if (takesName) {
    // An interactive add may leave the name to the sheet. (A name never contains '=',
    // so a KEY=VALUE here is a setting.)
    const bool nameOnTheSheet = line.interactive && line.action == ToolAction::add &&
                                (next >= words.size() || std::strchr(words[next], '=') != nullptr);
    if (nameOnTheSheet) {
      // Empty rather than null. For "-i add A=b" next does not move, so "A=b" is still there to be
      // read as a pair.
      line.dsn = "";
    } else if (next >= words.size()) {
      return failure(UsageError::missingDsn, command, command);
    } else {
      line.dsn = words[next++];
    }
  }
  // Whatever is left must be a pair, or is one word too many: "remove A B" fails on "B".
  for (; next < words.size(); ++next) {
    if (!takesPairs) return failure(UsageError::unexpectedArgument, words[next], command);
    const UsageError error = checkPair(words[next]);
    if (error != UsageError::none) return failure(error, words[next], command);
    // Order and duplicates are kept; repeated keys are not looked for here.
    line.pairs.push_back(words[next]);
  }
  ParseOutcome outcome;
  outcome.command = command;
  outcome.line = line;
  return outcome;
}

// snprintf cuts a long message to fit and still terminates it.
void describeUsageError(const ParseOutcome& outcome, char* out, size_t size) {
  // Some errors carry no culprit or command, and a null pointer must not reach %s.
  const char* culprit = outcome.culprit ? outcome.culprit : "";
  const char* command = outcome.command ? outcome.command : "";
  switch (outcome.error) {
    case UsageError::none:
      std::snprintf(out, size, "hyvsetup: no error");
      break;
    case UsageError::noCommand:
      // The list is written out by hand, so a new row in commandWords needs its word here too.
      std::snprintf(out, size,
                    "hyvsetup: no command given (add, configure, edit, remove, list, show, test, "
                    "keywords, apply, export, drivers, register-driver, unregister-driver or doctor)");
      break;
    case UsageError::unknownCommand:
      std::snprintf(out, size, "hyvsetup: unknown command '%s'", culprit);
      break;
    case UsageError::unknownOption:
      std::snprintf(out, size, "hyvsetup: unknown option '%s'", culprit);
      break;
    case UsageError::optionNotForCommand:
      std::snprintf(out, size, "hyvsetup: option '%s' does not apply to '%s'", culprit, command);
      break;
    case UsageError::missingOptionValue:
      std::snprintf(out, size, "hyvsetup: option '%s' needs a value", culprit);
      break;
    case UsageError::missingDsn:
      // For this error and missingFile the culprit is the command word itself.
      std::snprintf(out, size, "hyvsetup: '%s' needs a data source name", culprit);
      break;
    case UsageError::missingFile:
      std::snprintf(out, size, "hyvsetup: '%s' needs a file ('-' for standard input)", culprit);
      break;
    case UsageError::pairWithoutEquals:
      std::snprintf(out, size, "hyvsetup: '%s' is not of the form KEY=VALUE", culprit);
      break;
    case UsageError::emptyKey:
      std::snprintf(out, size, "hyvsetup: '%s' has an empty KEY", culprit);
      break;
    case UsageError::dsnAsKey:
      std::snprintf(out, size,
                    "hyvsetup: '%s': the data source name is given after the command, not as "
                    "DSN=",
                    culprit);
      break;
    case UsageError::unexpectedArgument:
      std::snprintf(out, size, "hyvsetup: '%s' takes no argument '%s'", command, culprit);
      break;
    case UsageError::interactiveRemove:
      std::snprintf(out, size, "hyvsetup: '-i' does not apply to 'remove'");
      break;
    case UsageError::conflictingOptions:
      std::snprintf(out, size, "hyvsetup: option '%s' conflicts with an earlier option", culprit);
      break;
    case UsageError::badOptionValue:
      // The text speaks of seconds because --timeout is the one option that yields this error;
      // another option using it would need other wording.
      std::snprintf(out, size, "hyvsetup: option '%s' needs a whole number of seconds from 1 to 3600", culprit);
      break;
    case UsageError::missingOption:
      std::snprintf(out, size, "hyvsetup: '%s' needs the option '%s'", command, culprit);
      break;
  }
}

// An edit line carries the action configure and so gets the configure request.
uint16_t configRequest(const CommandLine& line) {
  const bool system = line.systemDsn();
  switch (line.action) {
    case ToolAction::add:
      return system ? ODBC_ADD_SYS_DSN : ODBC_ADD_DSN;
    case ToolAction::configure:
      return system ? ODBC_CONFIG_SYS_DSN : ODBC_CONFIG_DSN;
    case ToolAction::remove:
      return system ? ODBC_REMOVE_SYS_DSN : ODBC_REMOVE_DSN;
    default:
      // No ODBC request has the value 0, so it cannot be mistaken for one.
      return 0;
  }
}
