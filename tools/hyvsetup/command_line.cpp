// Parses the tool's arguments (see command_line.h).
#include "command_line.h"

#include <odbcinst.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

ParseOutcome failure(UsageError error, const char* culprit) {
  ParseOutcome outcome;
  outcome.error = error;
  outcome.culprit = culprit;
  return outcome;
}

// Checks one KEY=VALUE argument; UsageError::none when it may be passed on.
UsageError checkPair(const char* pair) {
  const char* equalsSign = std::strchr(pair, '=');
  if (equalsSign == nullptr) return UsageError::pairWithoutEquals;
  if (equalsSign == pair) return UsageError::emptyKey;
  // The setup library compares keywords without regard to case.
  if (equalsSign - pair == 3 && strncasecmp(pair, "DSN", 3) == 0) return UsageError::dsnAsKey;
  return UsageError::none;
}

}  // namespace

ParseOutcome parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  int at = 1;
  for (; at < argc && argv[at][0] == '-'; ++at) {
    const char* option = argv[at];
    if (equals(option, "--help") || equals(option, "-h")) {
      line.action = ToolAction::help;
      return ParseOutcome{UsageError::none, nullptr, line};
    }
    if (equals(option, "--version")) {
      line.action = ToolAction::version;
      return ParseOutcome{UsageError::none, nullptr, line};
    }
    if (equals(option, "--system")) {
      line.systemDsn = true;
    } else if (equals(option, "-i") || equals(option, "--interactive")) {
      line.interactive = true;
    } else if (equals(option, "--driver")) {
      if (at + 1 >= argc) return failure(UsageError::missingOptionValue, option);
      line.driver = argv[++at];
    } else if (std::strncmp(option, "--driver=", 9) == 0) {
      line.driver = option + 9;
    } else {
      return failure(UsageError::unknownOption, option);
    }
  }
  if (at >= argc) return failure(UsageError::noCommand, nullptr);

  const char* command = argv[at++];
  bool isRemove = false;
  if (equals(command, "add")) {
    line.action = ToolAction::add;
  } else if (equals(command, "configure")) {
    line.action = ToolAction::configure;
  } else if (equals(command, "edit")) {
    line.action = ToolAction::configure;
    line.interactive = true;
  } else if (equals(command, "remove")) {
    line.action = ToolAction::remove;
    isRemove = true;
  } else {
    return failure(UsageError::unknownCommand, command);
  }

  // An interactive add may leave the name to the sheet: without one the name box is open
  // for typing. (A name never contains '=', so a KEY=VALUE here is a setting.)
  bool nameOnTheSheet = line.interactive && line.action == ToolAction::add &&
                        (at >= argc || std::strchr(argv[at], '=') != nullptr);
  if (nameOnTheSheet) {
    line.dsn = "";
  } else if (at >= argc) {
    return failure(UsageError::missingDsn, command);
  }
  // A name that looks like an option is almost always an option typed too late.
  if (!nameOnTheSheet) {
    if (argv[at][0] == '-') return failure(UsageError::optionAfterCommand, argv[at]);
    line.dsn = argv[at++];
  }

  if (isRemove) {
    if (at < argc) return failure(UsageError::unexpectedArgument, argv[at]);
    // A remove is always carried out silently; a window would be ignored.
    if (line.interactive) return failure(UsageError::interactiveRemove, nullptr);
  }
  for (int i = at; i < argc; ++i) {
    const UsageError error = checkPair(argv[i]);
    if (error != UsageError::none) return failure(error, argv[i]);
  }
  line.pairs = argv + at;
  line.pairCount = argc - at;
  return ParseOutcome{UsageError::none, nullptr, line};
}

void describeUsageError(const ParseOutcome& outcome, char* out, size_t size) {
  const char* culprit = outcome.culprit ? outcome.culprit : "";
  switch (outcome.error) {
    case UsageError::none:
      std::snprintf(out, size, "hyvsetup: no error");
      break;
    case UsageError::noCommand:
      std::snprintf(out, size, "hyvsetup: no command given (add, configure, edit or remove)");
      break;
    case UsageError::unknownCommand:
      std::snprintf(out, size, "hyvsetup: unknown command '%s'", culprit);
      break;
    case UsageError::unknownOption:
      std::snprintf(out, size, "hyvsetup: unknown option '%s'", culprit);
      break;
    case UsageError::missingOptionValue:
      std::snprintf(out, size, "hyvsetup: option '%s' needs a driver description", culprit);
      break;
    case UsageError::missingDsn:
      std::snprintf(out, size, "hyvsetup: '%s' needs a data source name", culprit);
      break;
    case UsageError::optionAfterCommand:
      std::snprintf(out, size,
                    "hyvsetup: '%s' is not a data source name (options go before the command)",
                    culprit);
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
      std::snprintf(out, size, "hyvsetup: 'remove' takes only a data source name, not '%s'",
                    culprit);
      break;
    case UsageError::interactiveRemove:
      std::snprintf(out, size, "hyvsetup: '-i' does not apply to 'remove'");
      break;
  }
}

uint16_t configRequest(const CommandLine& line) {
  switch (line.action) {
    case ToolAction::add:
      return line.systemDsn ? ODBC_ADD_SYS_DSN : ODBC_ADD_DSN;
    case ToolAction::configure:
      return line.systemDsn ? ODBC_CONFIG_SYS_DSN : ODBC_CONFIG_DSN;
    case ToolAction::remove:
      return line.systemDsn ? ODBC_REMOVE_SYS_DSN : ODBC_REMOVE_DSN;
    case ToolAction::help:
    case ToolAction::version:
      break;
  }
  return 0;
}
