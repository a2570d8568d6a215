/*
 * Checks the command line parser of the hyvsetup tool, from raw arguments to the parsed line or to
 * the text of a usage error. Two tables drive most of it: one of lines that must parse, with the
 * fields expected from them, and one of lines that must be refused, with the error and sometimes
 * its exact message. Both go through parse, which supplies the program name, and put the arguments
 * into the failure trace. Smaller tests cover export names, the driver registration options and
 * the message buffer's limit. The tests share no state, so their order does not matter.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Puts the program name at index 0, where main's argv has it, so the parser sees the real layout.
// The result holds borrowed pointers, and no null pointer follows the last argument as it does in
// main's argv: the count passed along with it marks the end.
std::vector<const char*> withProgramName(const std::vector<const char*>& args) {
  std::vector<const char*> argv{"hyvsetup"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The pointer array is gone when this returns, while the strings it points at belong to the
// caller. The tests read the outcome afterwards, so it may refer to the argument strings but not
// to the array.
ParseOutcome parse(const std::vector<const char*>& args) {
  const auto argv = withProgramName(args);
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Quotes each argument separately so that spaces inside one stay visible: {"add", "DESC=a b"}
// gives " 'add' 'DESC=a b'", and no arguments give "".
std::string shown(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string(" '") + a + "'";
  return text;
}

// The parts of a line a case checks; flags as letters: i interactive, g gui, e if-exists,
// u update, d dry-run, j json, n names, f diff, c check, m if-missing.
struct ParseCase {
  std::vector<const char*> args;  // without the program name
  ToolAction action;
  Scope scope;
  // Letters stand in the order flagsOf appends them, not in the order typed: "register-driver
  // --if-missing --json" expects "jm", and "mj" would fail.
  const char* flags;
  const char* driver;  // null: not given
  // Null and "" differ here: null means that the command got no name, "" that an interactive add
  // was left without one, as in "-i add". For apply this holds the file, such as "state.ini" or
  // "-".
  const char* dsn;
  // The arguments whole, not split at '=': "K=a=b;c" stays one entry, so a value may itself
  // contain '='.
  std::vector<std::string> pairs;
  // The installer request that configRequest derives from action and scope, or 0 for commands such
  // as list, apply and doctor that map to none.
  uint16_t request;
};

// Folds the switches into one string so that a single comparison also catches a flag that is set
// but not expected. An option without a letter here leaves no trace: the doctor row with --fix and
// --dry-run expects just "dj".
std::string flagsOf(const CommandLine& line) {
  std::string flags;
  // Can be set without -i on the line: plain edit expects "i", and --gui brings it along, so
  // "--gui add" expects "ig".
  if (line.interactive) flags += 'i';
  if (line.gui) flags += 'g';
  if (line.ifExists) flags += 'e';
  if (line.update) flags += 'u';
  if (line.dryRun) flags += 'd';
  if (line.json) flags += 'j';
  if (line.namesOnly) flags += 'n';
  if (line.diff) flags += 'f';
  if (line.check) flags += 'c';
  if (line.ifMissing) flags += 'm';
  return flags;
}

TEST(ToolCommandLine, ParsesValidLines) {
  // The help rows also pin what is dropped: "--system -h bogus" expects user scope and no error,
  // and "add S --help" a null name, so nothing else on the line survives. In "X=--help" the same
  // text is part of a pair and does not ask for help.
  const ParseCase cases[] = {
      // Help and version win wherever they appear.
      {{"--help"}, ToolAction::help, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"-h"}, ToolAction::help, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"--system", "-h", "bogus"}, ToolAction::help, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"add", "S", "--help"}, ToolAction::help, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"--version"}, ToolAction::version, Scope::user, "", nullptr, nullptr, {}, 0},
      // The requests.
      {{"add", "Sales"}, ToolAction::add, Scope::user, "", nullptr, "Sales", {}, ODBC_ADD_DSN},
      {{"add", "Sales", "DESC=a b", "ServerName=db1"}, ToolAction::add, Scope::user, "", nullptr, "Sales",
       {"DESC=a b", "ServerName=db1"}, ODBC_ADD_DSN},
      {{"configure", "S", "K=a=b;c"}, ToolAction::configure, Scope::user, "", nullptr, "S", {"K=a=b;c"},
       ODBC_CONFIG_DSN},
      {{"remove", "S"}, ToolAction::remove, Scope::user, "", nullptr, "S", {}, ODBC_REMOVE_DSN},
      {{"edit", "S", "DB=/x"}, ToolAction::configure, Scope::user, "i", nullptr, "S", {"DB=/x"}, ODBC_CONFIG_DSN},
      {{"-i", "add"}, ToolAction::add, Scope::user, "i", nullptr, "", {}, ODBC_ADD_DSN},
      {{"--gui", "add"}, ToolAction::add, Scope::user, "ig", nullptr, "", {}, ODBC_ADD_DSN},
      {{"edit", "S", "--gui"}, ToolAction::configure, Scope::user, "ig", nullptr, "S", {}, ODBC_CONFIG_DSN},
      {{"-i", "add", "DESC=x"}, ToolAction::add, Scope::user, "i", nullptr, "", {"DESC=x"}, ODBC_ADD_DSN},
      {{"--system", "add", "S"}, ToolAction::add, Scope::system, "", nullptr, "S", {}, ODBC_ADD_SYS_DSN},
      {{"--system", "configure", "S"}, ToolAction::configure, Scope::system, "", nullptr, "S", {},
       ODBC_CONFIG_SYS_DSN},
      {{"remove", "S", "--system"}, ToolAction::remove, Scope::system, "", nullptr, "S", {}, ODBC_REMOVE_SYS_DSN},
      {{"--driver", "Other Driver", "add", "S"}, ToolAction::add, Scope::user, "", "Other Driver", "S", {},
       ODBC_ADD_DSN},
      {{"--driver=Other", "--system", "-i", "add", "S", "x=1"}, ToolAction::add, Scope::system, "i", "Other", "S",
       {"x=1"}, ODBC_ADD_SYS_DSN},
      // Options may follow the command and the name; "--" ends them.
      {{"add", "--system", "S", "--update", "A=1"}, ToolAction::add, Scope::system, "u", nullptr, "S", {"A=1"},
       ODBC_ADD_SYS_DSN},
      {{"remove", "S", "--if-exists", "--dry-run"}, ToolAction::remove, Scope::user, "ed", nullptr, "S", {},
       ODBC_REMOVE_DSN},
      {{"remove", "--", "-dash"}, ToolAction::remove, Scope::user, "", nullptr, "-dash", {}, ODBC_REMOVE_DSN},
      // Names and pairs are taken as they are (names are judged later, against the rules).
      {{"add", "a[b"}, ToolAction::add, Scope::user, "", nullptr, "a[b", {}, ODBC_ADD_DSN},
      {{"add", "S", "X=--help"}, ToolAction::add, Scope::user, "", nullptr, "S", {"X=--help"}, ODBC_ADD_DSN},
      // The other commands; list takes both scopes unless told.
      {{"list"}, ToolAction::list, Scope::all, "", nullptr, nullptr, {}, 0},
      {{"list", "--user", "--json"}, ToolAction::list, Scope::user, "j", nullptr, nullptr, {}, 0},
      {{"--system", "list", "--names"}, ToolAction::list, Scope::system, "n", nullptr, nullptr, {}, 0},
      {{"show", "S", "--json"}, ToolAction::show, Scope::user, "j", nullptr, "S", {}, 0},
      {{"show", "S", "PORT=1"}, ToolAction::show, Scope::user, "", nullptr, "S", {"PORT=1"}, 0},
      {{"test", "S", "--system"}, ToolAction::test, Scope::system, "", nullptr, "S", {}, 0},
      {{"test", "S", "--json"}, ToolAction::test, Scope::user, "j", nullptr, "S", {}, 0},
      {{"edit", "S", "--json"}, ToolAction::configure, Scope::user, "ij", nullptr, "S", {}, ODBC_CONFIG_DSN},
      {{"keywords"}, ToolAction::keywords, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"register-driver"}, ToolAction::registerDriver, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"unregister-driver"}, ToolAction::unregisterDriver, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"register-driver", "--if-missing", "--json"}, ToolAction::registerDriver, Scope::user, "jm", nullptr, nullptr,
       {}, 0},
      // Every write reports as JSON and as a diff on request.
      {{"add", "S", "--json", "--diff"}, ToolAction::add, Scope::user, "jf", nullptr, "S", {}, ODBC_ADD_DSN},
      {{"remove", "S", "--json"}, ToolAction::remove, Scope::user, "j", nullptr, "S", {}, ODBC_REMOVE_DSN},
      {{"keywords", "--json"}, ToolAction::keywords, Scope::user, "j", nullptr, nullptr, {}, 0},
      {{"keywords", "--values", "PROT"}, ToolAction::keywords, Scope::user, "", nullptr, nullptr, {}, 0},
      // The desired state: apply takes a file (or "-"), export names and a scope.
      {{"apply", "-", "--check", "--json"}, ToolAction::apply, Scope::user, "jc", nullptr, "-", {}, 0},
      {{"--system", "apply", "state.ini", "--diff"}, ToolAction::apply, Scope::system, "f", nullptr, "state.ini", {},
       0},
      {{"export", "--all", "--json"}, ToolAction::exportDataSource, Scope::all, "j", nullptr, nullptr, {}, 0},
      {{"drivers", "--json"}, ToolAction::drivers, Scope::user, "j", nullptr, nullptr, {}, 0},
      // doctor takes a name or none; export a name and its file.
      {{"doctor"}, ToolAction::doctor, Scope::user, "", nullptr, nullptr, {}, 0},
      {{"doctor", "S", "--fix", "--dry-run", "--json"}, ToolAction::doctor, Scope::user, "dj", nullptr, "S", {}, 0},
      {{"export", "S", "--file-dsn", "s.dsn", "--system"}, ToolAction::exportDataSource, Scope::system, "", nullptr,
       "S", {}, 0},
      {{"add", "S", "--from-file-dsn", "s.dsn", "DB=/x"}, ToolAction::add, Scope::user, "", nullptr, "S", {"DB=/x"},
       ODBC_ADD_DSN},
  };
  for (const auto& c : cases) {
    // All rows share the same assertions, so a failure's line number alone would not tell which
    // row it was.
    SCOPED_TRACE(shown(c.args));
    const ParseOutcome outcome = parse(c.args);
    // Stops the whole test, not just this row, since the fields below mean nothing once the line
    // was refused. Rows after a refused one are therefore not checked in that run.
    ASSERT_EQ(outcome.error, UsageError::none);
    const CommandLine& line = outcome.line;
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.scope, c.scope);
    EXPECT_EQ(flagsOf(line), c.flags);
    // Compares text and accepts null: two nulls are equal, while null against "" fails, which the
    // rows for missing names depend on.
    EXPECT_STREQ(line.driver, c.driver);
    EXPECT_STREQ(line.dsn, c.dsn);
    // Copied into strings so that the entries are compared by their text and order.
    EXPECT_EQ(std::vector<std::string>(line.pairs.begin(), line.pairs.end()), c.pairs);
    EXPECT_EQ(configRequest(line), c.request);
  }
}

// Options are still recognised after a name, so "-x" is refused as an unknown option, while "--"
// turns the following "-dash" into a second name.
TEST(ToolCommandLine, ExportTakesTheNamesItIsGiven) {
  const ParseOutcome outcome = parse({"export", "Sales", "--user", "-x"});
  EXPECT_EQ(outcome.error, UsageError::unknownOption);
  const ParseOutcome named = parse({"export", "Sales", "--user", "--", "-dash"});
  ASSERT_EQ(named.error, UsageError::none);
  // The expected vector stands in parentheses because the preprocessor would otherwise split the
  // macro's arguments at the comma inside the braces.
  EXPECT_EQ(std::vector<std::string>(named.line.names.begin(), named.line.names.end()),
            (std::vector<std::string>{"Sales", "-dash"}));
  // Scope::user is also what "show S" yields with no scope option, so the scope value alone cannot
  // tell that --user was typed.
  EXPECT_TRUE(named.line.scopeGiven);
}

// Mixes both spellings of a value, as the next argument and after '=', and has a value with a
// space, which arrives as one argument.
TEST(ToolCommandLine, ParsesTheDriverRegistrationOptions) {
  const ParseOutcome outcome =
      parse({"register-driver", "--driver-lib", "/opt/lib/libhyvodbc.so", "--setup-lib=/opt/s.so", "--description",
             "HYV Test"});
  ASSERT_EQ(outcome.error, UsageError::none);
  EXPECT_STREQ(outcome.line.driverLib, "/opt/lib/libhyvodbc.so");
  EXPECT_STREQ(outcome.line.setupLib, "/opt/s.so");
  EXPECT_STREQ(outcome.line.description, "HYV Test");
}

struct ErrorCase {
  std::vector<const char*> args;
  UsageError error;
  // Null where the error code alone is compared.
  const char* message;
};

TEST(ToolCommandLine, RefusesInvalidLinesNamingTheArgument) {
  // Several rows fix which error a near miss gets. "show S T" lacks an '=' because show accepts
  // pairs, while "list T=1" is an unexpected argument because list accepts none. With remove, -i
  // has an error of its own, but --gui is an option that does not apply. A lone "-" is an unknown
  // option for add, though apply accepts it as its file.
  const ErrorCase cases[] = {
      {{}, UsageError::noCommand,
       "hyvsetup: no command given (add, configure, edit, remove, list, show, test, keywords, apply, export, "
       "drivers, register-driver, unregister-driver or doctor)"},
      {{"--system"}, UsageError::noCommand, nullptr},
      {{"lsit"}, UsageError::unknownCommand, "hyvsetup: unknown command 'lsit'"},
      {{"Add", "S"}, UsageError::unknownCommand, nullptr},
      {{"--force", "add", "S"}, UsageError::unknownOption, "hyvsetup: unknown option '--force'"},
      {{"add", "-", "S"}, UsageError::unknownOption, nullptr},
      {{"--driver"}, UsageError::missingOptionValue, "hyvsetup: option '--driver' needs a value"},
      {{"add"}, UsageError::missingDsn, "hyvsetup: 'add' needs a data source name"},
      {{"show"}, UsageError::missingDsn, nullptr},
      {{"add", "S", "novalue"}, UsageError::pairWithoutEquals, "hyvsetup: 'novalue' is not of the form KEY=VALUE"},
      {{"add", "S", "=value"}, UsageError::emptyKey, "hyvsetup: '=value' has an empty KEY"},
      {{"configure", "S", "dsn="}, UsageError::dsnAsKey,
       "hyvsetup: 'dsn=': the data source name is given after the command, not as DSN="},
      {{"remove", "S", "DESC=x"}, UsageError::unexpectedArgument, "hyvsetup: 'remove' takes no argument 'DESC=x'"},
      {{"show", "S", "T"}, UsageError::pairWithoutEquals, nullptr},
      {{"list", "T=1"}, UsageError::unexpectedArgument, nullptr},
      {{"keywords", "x"}, UsageError::unexpectedArgument, nullptr},
      {{"-i", "remove", "S"}, UsageError::interactiveRemove, "hyvsetup: '-i' does not apply to 'remove'"},
      // Each command takes only the options that mean something to it.
      {{"test", "S", "--check"}, UsageError::optionNotForCommand, "hyvsetup: option '--check' does not apply to 'test'"},
      {{"add", "S", "--check"}, UsageError::optionNotForCommand, nullptr},
      {{"unregister-driver", "--if-missing"}, UsageError::optionNotForCommand, nullptr},
      {{"apply"}, UsageError::missingFile, "hyvsetup: 'apply' needs a file ('-' for standard input)"},
      {{"apply", "a", "b"}, UsageError::unexpectedArgument, nullptr},
      {{"-i", "add", "S", "--diff"}, UsageError::conflictingOptions, nullptr},
      {{"add", "S", "--if-exists"}, UsageError::optionNotForCommand, nullptr},
      {{"configure", "S", "--update"}, UsageError::optionNotForCommand, nullptr},
      {{"--user", "add", "S"}, UsageError::optionNotForCommand, nullptr},
      {{"show", "S", "--driver", "D"}, UsageError::optionNotForCommand, nullptr},
      {{"edit", "S", "--dry-run"}, UsageError::optionNotForCommand, nullptr},
      {{"--gui", "remove", "S"}, UsageError::optionNotForCommand, nullptr},
      {{"register-driver", "--system"}, UsageError::optionNotForCommand, nullptr},
      {{"list", "--user", "--system"}, UsageError::conflictingOptions,
       "hyvsetup: option '--system' conflicts with an earlier option"},
      {{"list", "--json", "--names"}, UsageError::conflictingOptions, nullptr},
      {{"-i", "add", "S", "--dry-run"}, UsageError::conflictingOptions, nullptr},
      {{"doctor", "S", "T"}, UsageError::unexpectedArgument, nullptr},
      {{"doctor", "--file-dsn", "x.dsn", "S"}, UsageError::unexpectedArgument, nullptr},
      {{"doctor", "--file-dsn", "x.dsn", "--fix"}, UsageError::conflictingOptions, nullptr},
      {{"doctor", "S", "--dry-run"}, UsageError::missingOption, "hyvsetup: 'doctor' needs the option '--fix'"},
      {{"doctor", "--timeout", "0"}, UsageError::badOptionValue,
       "hyvsetup: option '--timeout' needs a whole number of seconds from 1 to 3600"},
      {{"doctor", "--timeout=5s"}, UsageError::badOptionValue, nullptr},
      {{"export", "--file-dsn", "s.dsn"}, UsageError::missingDsn, "hyvsetup: 'export' needs a data source name"},
      {{"export", "S", "T", "--file-dsn", "s.dsn"}, UsageError::unexpectedArgument, nullptr},
      {{"export", "S", "--file-dsn", "s.dsn", "--json"}, UsageError::conflictingOptions, nullptr},
      {{"-i", "add", "S", "--from-file-dsn", "x"}, UsageError::conflictingOptions, nullptr},
      {{"show", "S", "--fix"}, UsageError::optionNotForCommand, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const ParseOutcome outcome = parse(c.args);
    EXPECT_EQ(outcome.error, c.error);
    if (c.message) {
      char message[512];
      // Takes the whole outcome, not just the code, because the text quotes the offending argument
      // or command, as in "unknown command 'lsit'".
      describeUsageError(outcome, message, sizeof message);
      EXPECT_STREQ(message, c.message);
    }
  }
}

TEST(ToolCommandLine, UsageMessageIsBoundedByItsBuffer) {
  // Far longer than the buffer, so the full message cannot fit. It is a named string so that its
  // characters outlive the parse and are still there when the message is built.
  const std::string longWord(1000, 'w');
  const ParseOutcome outcome = parse({longWord.c_str()});
  char message[32];
  // The filler makes a write beyond the stated size visible.
  std::memset(message, 'X', sizeof message);
  // States 24 bytes although the array has 32, so an overrun of up to eight bytes would land
  // inside the array instead of in foreign memory.
  describeUsageError(outcome, message, 24);
  // 23 characters plus the terminating NUL fill the 24 bytes exactly, so the cut falls inside
  // "command", before the long word begins.
  EXPECT_EQ(std::string(message), "hyvsetup: unknown comma");
  // Index 24 is the first byte past the stated size and must keep its filler.
  EXPECT_EQ(message[24], 'X');
}

}  // namespace
