// hyvsetup: adds, configures, edits and removes data sources of the HYV ODBC driver
// from the command line.
//
// The tool goes the way every ODBC program goes: it calls the installer's
// SQLConfigDataSource, which looks the driver up in odbcinst.ini, loads its setup
// library and calls ConfigDSN. Requests are silent (no window) unless -i or edit asks
// for the property sheet. Exit status: 0 done, 1 the installer or the setup library
// refused the request (its error records are printed), 2 usage error.
#include <odbcinst.h>

#include <cstdio>

#include "attribute_list.h"
#include "command_line.h"
#include "installer_errors.h"
#include "kqutl16/ram.h"
#include "winui/windows.h"

#ifndef HYV_VERSION
#define HYV_VERSION "unknown"
#endif

namespace {

constexpr int exitDone = 0;
constexpr int exitRequestFailed = 1;
constexpr int exitUsage = 2;

void printUsage(std::FILE* out) {
  std::fputs(
      "Usage: hyvsetup [--system] [--driver DESC] [-i] add DSN [KEY=VALUE ...]\n"
      "       hyvsetup [--system] [--driver DESC] -i add [KEY=VALUE ...]\n"
      "       hyvsetup [--system] [--driver DESC] [-i] configure DSN [KEY=VALUE ...]\n"
      "       hyvsetup [--system] [--driver DESC] edit DSN [KEY=VALUE ...]\n"
      "       hyvsetup [--system] [--driver DESC] remove DSN\n"
      "       hyvsetup --help | --version\n"
      "\n"
      "Adds, configures, edits or removes a data source of the driver through the ODBC\n"
      "installer, which hands the request to the driver's setup library.\n"
      "\n"
      "Commands:\n"
      "  add DSN [KEY=VALUE ...]        register a new data source\n"
      "  configure DSN [KEY=VALUE ...]  change settings of a data source; settings not\n"
      "                                 given keep their stored values\n"
      "  edit DSN [KEY=VALUE ...]       configure in the interactive property sheet\n"
      "                                 (same as -i configure)\n"
      "  remove DSN                     delete a data source\n"
      "\n"
      "Options (before the command):\n"
      "  --system         work on the system's data sources instead of the user's\n"
      "  --driver DESC    the driver as registered in odbcinst.ini\n"
      "                   (default \"HYV ODBC Driver\")\n"
      "  -i, --interactive  open the property sheet in the terminal\n"
      "  -h, --help       show this help\n"
      "  --version        show the version\n"
      "\n"
      "KEY is any long or short keyword of a setting (Description or DESC, ServerName or\n"
      "SRVR, Database or DB, ...); VALUE may hold any text. The data source name is the\n"
      "argument after the command, never DSN=.\n"
      "\n"
      "Examples:\n"
      "  hyvsetup add Sales Description=\"Sales data\" SRVR=db1 PORT=5179\n"
      "  hyvsetup configure Sales LogonID=clerk\n"
      "  hyvsetup --system add Shared DB=/srv/shared.db\n"
      "  hyvsetup edit Sales\n"
      "  hyvsetup -i add                   (name and settings typed on the sheet)\n"
      "  hyvsetup remove Sales\n"
      "\n"
      "Exit status: 0 done, 1 the request failed, 2 usage error.\n",
      out);
}

const char* pastTense(ToolAction action) {
  switch (action) {
    case ToolAction::add:
      return "added";
    case ToolAction::configure:
      return "configured";
    case ToolAction::remove:
      return "removed";
    case ToolAction::help:
    case ToolAction::version:
      break;
  }
  return "done";
}

int runRequest(const CommandLine& line) {
  size_t size = 0;
  char* attributes = buildAttributeList(line.dsn, line.pairs, line.pairCount, &size);
  if (attributes == nullptr) {
    std::fputs("hyvsetup: out of memory\n", stderr);
    return exitRequestFailed;
  }
  // The desktop window is the layer's own, so the setup library opens the sheet
  // without an owner, on the terminal; a silent request passes no window at all.
  HWND window = line.interactive ? GetDesktopWindow() : nullptr;
  const BOOL done = SQLConfigDataSource(window, configRequest(line), line.driver, attributes);
  ramFree(attributes);
  if (!done) {
    if (printInstallerErrors(stderr) == 0) std::fputs("hyvsetup: the request failed\n", stderr);
    return exitRequestFailed;
  }
  if (line.dsn[0] == '\0')
    std::printf("%s %s.\n", line.systemDsn ? "System data source" : "Data source", pastTense(line.action));
  else
    std::printf("%s '%s' %s.\n", line.systemDsn ? "System data source" : "Data source", line.dsn,
                pastTense(line.action));
  return exitDone;
}

}  // namespace

int main(int argc, char** argv) {
  const ParseOutcome outcome = parseCommandLine(argc, argv);
  if (outcome.error != UsageError::none) {
    char message[512];
    describeUsageError(outcome, message, sizeof message);
    std::fprintf(stderr, "%s\nTry 'hyvsetup --help'.\n", message);
    return exitUsage;
  }
  switch (outcome.line.action) {
    case ToolAction::help:
      printUsage(stdout);
      return exitDone;
    case ToolAction::version:
      std::printf("hyvsetup %s\n", HYV_VERSION);
      return exitDone;
    case ToolAction::add:
    case ToolAction::configure:
    case ToolAction::remove:
      break;
  }
  return runRequest(outcome.line);
}
