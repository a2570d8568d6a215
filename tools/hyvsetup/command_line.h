// Command-line parsing of the hyvsetup tool into a plain CommandLine struct.
//
//   hyvsetup [--system] [--driver DESC] [-i] add DSN [KEY=VALUE ...]
//   hyvsetup [--system] [--driver DESC] [-i] configure DSN [KEY=VALUE ...]
//   hyvsetup [--system] [--driver DESC] edit DSN [KEY=VALUE ...]   (configure with -i)
//   hyvsetup [--system] [--driver DESC] remove DSN
//   hyvsetup --help | -h | --version
//
// Options come before the command; everything after it is the data-source name and
// KEY=VALUE pairs, passed through to the setup library unchanged (KEY may be any long
// or short keyword the library knows). The result borrows the argv strings: it owns
// nothing and stays valid as long as argv does. Parsing keeps no state; any thread.
#pragma once
#include <cstddef>
#include <cstdint>

// The driver description used when --driver is not given.
inline constexpr const char* defaultDriverDescription = "HYV ODBC Driver";

enum class ToolAction { help, version, add, configure, remove };

struct CommandLine {
  ToolAction action = ToolAction::help;
  bool systemDsn = false;    // --system: the system's ODBC.INI instead of the user's
  bool interactive = false;  // -i or edit: open the property sheet
  const char* driver = defaultDriverDescription;
  const char* dsn = nullptr;           // the data-source name (add, configure, remove)
  const char* const* pairs = nullptr;  // KEY=VALUE arguments, in order (borrowed)
  int pairCount = 0;
};

enum class UsageError {
  none,
  noCommand,           // nothing but options
  unknownCommand,      // culprit: the word
  unknownOption,       // culprit: the option
  missingOptionValue,  // culprit: the option (--driver without a description)
  missingDsn,          // culprit: the command
  optionAfterCommand,  // culprit: the argument where the name should be
  pairWithoutEquals,   // culprit: the argument
  emptyKey,            // culprit: the argument
  dsnAsKey,            // culprit: the argument (the name is the positional argument)
  unexpectedArgument,  // culprit: the argument (remove takes only the name)
  interactiveRemove,   // -i with remove
};

struct ParseOutcome {
  UsageError error = UsageError::none;
  const char* culprit = nullptr;  // the offending argument, borrowed from argv
  CommandLine line;
};

// Parses argv[1 .. argc-1]. With an error the line is incomplete and must not be used.
ParseOutcome parseCommandLine(int argc, const char* const* argv);

// One line (without the newline) saying what is wrong, bounded by size (at least 1).
void describeUsageError(const ParseOutcome& outcome, char* out, size_t size);

// The SQLConfigDataSource request of an add, configure or remove line (the _SYS_ form
// with systemDsn); 0 for help and version.
uint16_t configRequest(const CommandLine& line);
