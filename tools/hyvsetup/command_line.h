// Command-line parsing of the hyvsetup tool into a plain CommandLine struct.
//
//   hyvsetup [options] add NAME [KEY=VALUE ...]       hyvsetup [options] -i add [KEY=VALUE ...]
//   hyvsetup [options] configure NAME [KEY=VALUE ...] hyvsetup [options] edit NAME [KEY=VALUE ...]
//   hyvsetup [options] remove NAME
//   hyvsetup list [--system|--user|--all] [--json|--names]
//   hyvsetup show NAME [--system] [--json]            hyvsetup test NAME [--system] [--timeout S]
//   hyvsetup keywords [--names|--json|--values KEY]
//   hyvsetup apply FILE|- [--check] [--diff] [--json] [--system]
//   hyvsetup export [NAME ...] [--system|--user|--all] [--json]
//   hyvsetup drivers [--json]
//   hyvsetup register-driver [--driver-lib PATH] [--setup-lib PATH] [--description NAME] [--if-missing]
//   hyvsetup unregister-driver [--description NAME]
//   hyvsetup doctor [NAME] [--json] [--fix [--dry-run]] [--timeout SECONDS]
//   hyvsetup doctor --file-dsn PATH [--json] [--timeout SECONDS]
//   hyvsetup export NAME --file-dsn PATH [--system]
//   hyvsetup add NAME --from-file-dsn PATH [KEY=VALUE ...]
//   hyvsetup --help | -h | --version
//
// Options may stand before or after the command; "--" ends them, so that a name may
// begin with a dash. Each command accepts only the options that mean something to it.
// The words after the command are the data-source name and the KEY=VALUE pairs; the
// pairs are only checked for their form here (their keywords and values are checked
// against the attribute table by setting_arguments.h).
//
// The result borrows the argv strings: it stays valid as long as argv does. Parsing
// keeps no state; any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The driver description used when --driver is not given and no data source names one.
inline constexpr const char* defaultDriverDescription = "HYV ODBC Driver";

enum class ToolAction {
  help,
  version,
  add,
  configure,
  remove,
  list,
  show,
  test,
  keywords,
  registerDriver,
  unregisterDriver,
  doctor,
  exportDataSource,  // export: the desired state, or with --file-dsn a file data source
  apply,
  drivers,
};

// Which data sources a command works on. add, configure, edit, remove, show and test
// take one file (user, or system with --system); list takes both unless told.
enum class Scope { user, system, all };

struct CommandLine {
  ToolAction action = ToolAction::help;
  Scope scope = Scope::user;
  bool interactive = false;  // -i or edit: open the property sheet
  bool gui = false;          // --gui: in a desktop window rather than the terminal
  const char* driver = nullptr;  // --driver; null when not given
  bool ifExists = false;     // --if-exists: a missing data source is not an error
  bool update = false;       // --update: add may change an existing data source
  bool dryRun = false;       // --dry-run: print what would be written, write nothing
  bool json = false;         // --json
  bool diff = false;         // --diff: a unified diff of the section
  bool check = false;        // --check (apply): report what would change, write nothing
  bool ifMissing = false;    // --if-missing (register-driver): an existing entry is kept
  bool scopeGiven = false;   // --system, --user or --all was given
  bool namesOnly = false;    // --names: one name per line (completion)
  const char* driverLib = nullptr;    // --driver-lib
  const char* setupLib = nullptr;     // --setup-lib
  const char* description = nullptr;  // --description
  const char* valuesOf = nullptr;     // --values KEY (keywords): the values KEY takes
  bool fix = false;                   // --fix (doctor)
  const char* fileDsn = nullptr;      // --file-dsn PATH (export, doctor)
  const char* fromFileDsn = nullptr;  // --from-file-dsn PATH (add)
  long timeoutSeconds = 15;           // --timeout SECONDS (the connection test of doctor and test)
  bool timeoutGiven = false;          // --timeout was given (test: else HYV_LOGIN_TIMEOUT or 15)
  const char* dsn = nullptr;          // the data-source name ("" for -i add without one);
                                      // apply: the file ("-" for standard input);
                                      // export --file-dsn: the one name
  std::vector<const char*> names;     // export: the names asked for (none: all)
  std::vector<const char*> pairs;     // KEY=VALUE arguments, in order (borrowed)

  bool systemDsn() const { return scope == Scope::system; }
};

enum class UsageError {
  none,
  noCommand,           // nothing but options
  unknownCommand,      // culprit: the word
  unknownOption,       // culprit: the option
  optionNotForCommand, // culprit: the option (e.g. --json with add)
  missingOptionValue,  // culprit: the option (--driver without a description)
  missingDsn,          // culprit: the command
  missingFile,         // culprit: the command (apply without a file)
  pairWithoutEquals,   // culprit: the argument
  emptyKey,            // culprit: the argument
  dsnAsKey,            // culprit: the argument (the name is the positional argument)
  unexpectedArgument,  // culprit: the argument (the command takes no more words)
  interactiveRemove,   // -i with remove
  conflictingOptions,  // culprit: the second of two options that exclude each other
  badOptionValue,      // culprit: the option (--timeout without a whole number of seconds)
  missingOption,       // culprit: the option the command needs (export without --file-dsn)
};

struct ParseOutcome {
  UsageError error = UsageError::none;
  const char* culprit = nullptr;  // the offending argument, borrowed from argv
  const char* command = nullptr;  // the command word, when one was found
  CommandLine line;
};

// Parses argv[1 .. argc-1]. With an error the line is incomplete and must not be used.
ParseOutcome parseCommandLine(int argc, const char* const* argv);

// One line (without the newline) saying what is wrong, bounded by size (at least 1).
void describeUsageError(const ParseOutcome& outcome, char* out, size_t size);

// The SQLConfigDataSource request of an add, configure or remove line (the _SYS_ form
// with --system); 0 for every other command.
uint16_t configRequest(const CommandLine& line);
