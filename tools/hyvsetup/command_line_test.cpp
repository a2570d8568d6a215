#include "command_line.h"

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ParseCase {
  std::vector<const char*> args;  // without the program name
  ToolAction action;
  bool systemDsn;
  bool interactive;
  const char* driver;
  const char* dsn;
  std::vector<std::string> pairs;
  uint16_t request;
};

constexpr const char* hyv = "HYV ODBC Driver";

const ParseCase parseCases[] = {
    // Help and version win wherever they appear among the options.
    {{"--help"}, ToolAction::help, false, false, hyv, nullptr, {}, 0},
    {{"-h"}, ToolAction::help, false, false, hyv, nullptr, {}, 0},
    {{"--system", "-h", "bogus"}, ToolAction::help, true, false, hyv, nullptr, {}, 0},
    {{"--version"}, ToolAction::version, false, false, hyv, nullptr, {}, 0},
    // The requests.
    {{"add", "Sales"}, ToolAction::add, false, false, hyv, "Sales", {}, ODBC_ADD_DSN},
    {{"add", "Sales", "DESC=a b", "ServerName=db1"}, ToolAction::add, false, false, hyv, "Sales",
     {"DESC=a b", "ServerName=db1"}, ODBC_ADD_DSN},
    {{"configure", "S", "K="}, ToolAction::configure, false, false, hyv, "S", {"K="},
     ODBC_CONFIG_DSN},
    {{"configure", "S", "K=a=b;c"}, ToolAction::configure, false, false, hyv, "S", {"K=a=b;c"},
     ODBC_CONFIG_DSN},
    {{"remove", "S"}, ToolAction::remove, false, false, hyv, "S", {}, ODBC_REMOVE_DSN},
    {{"edit", "S"}, ToolAction::configure, false, true, hyv, "S", {}, ODBC_CONFIG_DSN},
    {{"edit", "S", "DB=/x"}, ToolAction::configure, false, true, hyv, "S", {"DB=/x"},
     ODBC_CONFIG_DSN},
    {{"-i", "add", "S"}, ToolAction::add, false, true, hyv, "S", {}, ODBC_ADD_DSN},
    {{"-i", "add"}, ToolAction::add, false, true, hyv, "", {}, ODBC_ADD_DSN},
    {{"-i", "add", "DESC=x"}, ToolAction::add, false, true, hyv, "", {"DESC=x"}, ODBC_ADD_DSN},
    {{"--interactive", "configure", "S"}, ToolAction::configure, false, true, hyv, "S", {},
     ODBC_CONFIG_DSN},
    {{"--system", "add", "S"}, ToolAction::add, true, false, hyv, "S", {}, ODBC_ADD_SYS_DSN},
    {{"--system", "configure", "S"}, ToolAction::configure, true, false, hyv, "S", {},
     ODBC_CONFIG_SYS_DSN},
    {{"--system", "remove", "S"}, ToolAction::remove, true, false, hyv, "S", {},
     ODBC_REMOVE_SYS_DSN},
    {{"--driver", "Other Driver", "add", "S"}, ToolAction::add, false, false, "Other Driver", "S",
     {}, ODBC_ADD_DSN},
    {{"--driver=Other", "--system", "-i", "add", "S", "x=1"}, ToolAction::add, true, true, "Other",
     "S", {"x=1"}, ODBC_ADD_SYS_DSN},
    // The name and the pairs are taken as they are (the installer judges the name).
    {{"add", "a[b"}, ToolAction::add, false, false, hyv, "a[b", {}, ODBC_ADD_DSN},
    {{"add", "", "DSNX=1"}, ToolAction::add, false, false, hyv, "", {"DSNX=1"}, ODBC_ADD_DSN},
    {{"add", "S", "X=--help"}, ToolAction::add, false, false, hyv, "S", {"X=--help"},
     ODBC_ADD_DSN},
};

std::vector<const char*> withProgramName(const std::vector<const char*>& args) {
  std::vector<const char*> argv{"hyvsetup"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string shown(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string(" '") + a + "'";
  return text;
}

TEST(ToolCommandLine, ParsesValidLines) {
  for (const auto& c : parseCases) {
    SCOPED_TRACE(shown(c.args));
    const auto argv = withProgramName(c.args);
    const ParseOutcome outcome = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(outcome.error, UsageError::none);
    const CommandLine& line = outcome.line;
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.systemDsn, c.systemDsn);
    EXPECT_EQ(line.interactive, c.interactive);
    EXPECT_STREQ(line.driver, c.driver);
    EXPECT_STREQ(line.dsn, c.dsn);
    std::vector<std::string> pairs(line.pairs, line.pairs + line.pairCount);
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(configRequest(line), c.request);
  }
}

struct ErrorCase {
  std::vector<const char*> args;
  UsageError error;
  const char* culprit;
};

TEST(ToolCommandLine, RefusesInvalidLines) {
  const ErrorCase cases[] = {
      {{}, UsageError::noCommand, nullptr},
      {{"--system"}, UsageError::noCommand, nullptr},
      {{"list"}, UsageError::unknownCommand, "list"},
      {{"Add", "S"}, UsageError::unknownCommand, "Add"},
      {{"--force", "add", "S"}, UsageError::unknownOption, "--force"},
      {{"-", "add", "S"}, UsageError::unknownOption, "-"},
      {{"--driver"}, UsageError::missingOptionValue, "--driver"},
      {{"add"}, UsageError::missingDsn, "add"},
      {{"remove"}, UsageError::missingDsn, "remove"},
      {{"add", "--system", "S"}, UsageError::optionAfterCommand, "--system"},
      {{"add", "S", "novalue"}, UsageError::pairWithoutEquals, "novalue"},
      {{"add", "S", "A=1", "--system"}, UsageError::pairWithoutEquals, "--system"},
      {{"add", "S", "=value"}, UsageError::emptyKey, "=value"},
      {{"add", "S", "DSN=Other"}, UsageError::dsnAsKey, "DSN=Other"},
      {{"configure", "S", "dsn="}, UsageError::dsnAsKey, "dsn="},
      {{"remove", "S", "DESC=x"}, UsageError::unexpectedArgument, "DESC=x"},
      {{"remove", "S", "T"}, UsageError::unexpectedArgument, "T"},
      {{"-i", "remove", "S"}, UsageError::interactiveRemove, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const auto argv = withProgramName(c.args);
    const ParseOutcome outcome = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_STREQ(outcome.culprit, c.culprit);
  }
}

struct MessageCase {
  std::vector<const char*> args;
  const char* message;
};

TEST(ToolCommandLine, UsageErrorMessagesNameTheArgument) {
  const MessageCase cases[] = {
      {{}, "hyvsetup: no command given (add, configure, edit or remove)"},
      {{"list"}, "hyvsetup: unknown command 'list'"},
      {{"-x", "add"}, "hyvsetup: unknown option '-x'"},
      {{"--driver"}, "hyvsetup: option '--driver' needs a driver description"},
      {{"remove"}, "hyvsetup: 'remove' needs a data source name"},
      {{"add", "-i", "S"},
       "hyvsetup: '-i' is not a data source name (options go before the command)"},
      {{"add", "S", "abc"}, "hyvsetup: 'abc' is not of the form KEY=VALUE"},
      {{"add", "S", "=1"}, "hyvsetup: '=1' has an empty KEY"},
      {{"add", "S", "Dsn=T"},
       "hyvsetup: 'Dsn=T': the data source name is given after the command, not as DSN="},
      {{"remove", "S", "x"}, "hyvsetup: 'remove' takes only a data source name, not 'x'"},
      {{"-i", "remove", "S"}, "hyvsetup: '-i' does not apply to 'remove'"},
  };
  for (const auto& c : cases) {
    const auto argv = withProgramName(c.args);
    const ParseOutcome outcome = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    char message[512];
    describeUsageError(outcome, message, sizeof message);
    EXPECT_STREQ(message, c.message);
  }
}

TEST(ToolCommandLine, UsageMessageIsBoundedByItsBuffer) {
  const std::string longWord(1000, 'w');
  const char* argv[] = {"hyvsetup", longWord.c_str()};
  const ParseOutcome outcome = parseCommandLine(2, argv);
  char message[32];
  std::memset(message, 'X', sizeof message);
  describeUsageError(outcome, message, 24);
  EXPECT_EQ(std::string(message), "hyvsetup: unknown comma");
  EXPECT_EQ(message[24], 'X');
}

}  // namespace
