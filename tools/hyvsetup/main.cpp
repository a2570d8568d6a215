// hyvsetup: adds, configures, edits, shows, tests and removes data sources of the HYV
// ODBC driver from the command line, and registers the driver for installations from
// source.
//
// Requests go the way every ODBC program goes: the installer's SQLConfigDataSource looks
// the driver up in odbcinst.ini, loads its setup library and calls ConfigDSN. Requests
// are silent (no window) unless -i or edit asks for the property sheet. Exit statuses:
// see commands.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "commands.h"
#include "doctor.h"
#include "file_dsn.h"
#include "hyvsetup/setup_info.h"
#include "output.h"

#ifndef HYV_VERSION
// Applies only when the build does not define HYV_VERSION. A definition given from outside has to
// be a string literal too, because the version command hands it to printf for a %s.
#define HYV_VERSION "unknown"
#endif

namespace {

// Writes the whole help as one literal made of adjacent pieces. Nothing ties the text to the
// parser or to the exit status constants, so a new command, option or status has to be entered
// here by hand as well.
void printUsage(std::FILE* out) {
  // fputs takes the text as it stands, so a percent sign added to the help needs no doubling, as
  // it would in a printf format.
  std::fputs(
      "Usage: hyvsetup [options] add NAME [KEY=VALUE ...]\n"
      "       hyvsetup [options] -i add [KEY=VALUE ...]\n"
      "       hyvsetup [options] configure NAME [KEY=VALUE ...]\n"
      "       hyvsetup [options] edit NAME [KEY=VALUE ...]\n"
      "       hyvsetup [options] remove NAME\n"
      "       hyvsetup list [--system|--user|--all] [--json|--names]\n"
      "       hyvsetup show NAME [KEY=VALUE ...] [--system] [--json]\n"
      "       hyvsetup test NAME [--system] [--timeout SECONDS] [--json]\n"
      "       hyvsetup keywords [--names|--json]\n"
      "       hyvsetup apply FILE|- [--check] [--diff] [--json] [--system|--user]\n"
      "       hyvsetup export [NAME ...] [--system|--user|--all] [--json]\n"
      "       hyvsetup drivers [--json]\n"
      "       hyvsetup register-driver [--driver-lib PATH] [--setup-lib PATH] [--description NAME]\n"
      "                                [--if-missing]\n"
      "       hyvsetup unregister-driver [--description NAME]\n"
      "       hyvsetup doctor [NAME] [--json] [--fix [--dry-run]] [--timeout SECONDS]\n"
      "       hyvsetup doctor --file-dsn PATH [--json] [--timeout SECONDS]\n"
      "       hyvsetup export NAME --file-dsn PATH [--system]\n"
      "       hyvsetup add NAME --from-file-dsn PATH [KEY=VALUE ...]\n"
      "       hyvsetup --help | --version\n"
      "\n"
      "Adds, configures, edits or removes a data source of the driver through the ODBC\n"
      "installer, which hands the request to the driver's setup library.\n"
      "\n"
      "Commands:\n"
      "  add NAME [KEY=VALUE ...]        register a new data source (refused when it exists)\n"
      "  configure NAME [KEY=VALUE ...]  change settings of a data source; settings not\n"
      "                                  given keep their stored values\n"
      "  edit NAME [KEY=VALUE ...]       configure in the property sheet (-i configure)\n"
      "  remove NAME                     delete a data source\n"
      "  list                            the data sources: name, scope, driver, description\n"
      "  show NAME [KEY=VALUE ...]       every setting of a data source, defaults marked\n"
      "                                  (with settings: as configure would leave it)\n"
      "  test NAME                       connect once with the data source's settings\n"
      "  keywords                        the settings: keywords, page, default, choices\n"
      "  apply FILE                      make the data sources of FILE (JSON, or the INI\n"
      "                                  form that export and --dry-run print) as it says\n"
      "  export [NAME ...]               the data sources in the form apply reads\n"
      "  drivers                         the registered drivers and their libraries\n"
      "  register-driver                 register the driver in odbcinst.ini (usage-counted)\n"
      "  unregister-driver               undo one registration\n"
      "  doctor [NAME]                   why a connection fails: without NAME the installation,\n"
      "                                  with NAME that data source as every client sees it\n"
      "  export NAME --file-dsn PATH     write a file data source (.dsn) for FILEDSN=\n"
      "\n"
      "Options (before or after the command; -- ends them):\n"
      "  --system          the system's data sources instead of the user's\n"
      "  --user, --all     list: the user's only, or both (the default)\n"
      "  --driver DESC     the driver as registered in odbcinst.ini (default: the data\n"
      "                    source's own driver; for add \"HYV ODBC Driver\")\n"
      "  -i, --interactive open the property sheet in the terminal\n"
      "  --gui             open the property sheet as a desktop window (add, configure, edit)\n"
      "  --if-exists       configure, remove: a missing data source is no error\n"
      "  --update          add: change a data source that exists\n"
      "  --dry-run         add, configure, remove: print the section, write nothing\n"
      "  --diff            add, configure, remove, apply: a unified diff of each section\n"
      "  --check           apply: report what would change, write nothing\n"
      "  --json            print JSON (results, and errors as one object)\n"
      "  --if-missing      register-driver: keep an entry that exists (no second count)\n"
      "  --names           list, keywords: the names only, one a line (for completion)\n"
      "  --driver-lib PATH, --setup-lib PATH, --description NAME   register-driver\n"
      "  --fix             doctor: make the safe repairs it lists (--dry-run: list only)\n"
      "  --timeout SECONDS doctor, test: the connection test's login timeout (default 15;\n"
      "                    test: else HYV_LOGIN_TIMEOUT); test stops 10 s after it\n"
      "  --file-dsn PATH   doctor, export: a file data source; a name without '/' lies\n"
      "                    in the installer's FileDSNPath\n"
      "  --from-file-dsn PATH  add: take the driver and settings from a file data source\n"
      "  -h, --help        show this help;  --version  show the version\n"
      "\n"
      "KEY is the long or short keyword of a setting (Description or DESC, ServerName or\n"
      "SRVR, IpAddress or IP, Database or DB, ...; 'hyvsetup keywords' lists them). Values\n"
      "are checked before anything is written. The data source name is the argument\n"
      "after the command, never DSN=.\n"
      "\n"
      "Examples:\n"
      "  hyvsetup add Sales Description=\"Sales data\" SRVR=db1 IP=db1.example.com PORT=5179\n"
      "  hyvsetup configure Sales LogonID=clerk\n"
      "  hyvsetup --system add Shared DB=/srv/shared.db\n"
      "  hyvsetup show Sales --json\n"
      "  hyvsetup edit Sales\n"
      "  hyvsetup remove Sales --if-exists\n"
      "\n"
      "A write that would change nothing writes nothing and says \"unchanged\".\n"
      "\n"
      "Exit status: 0 done (or unchanged), 1 failed otherwise (connection test),\n"
      "2 usage error (nothing was tried), 3 the sheet was cancelled with nothing\n"
      "written, 4 it was cancelled after an Apply Now had written changes, 5 no such\n"
      "data source, 6 it exists already, 7 a file cannot be read or written, 8 another\n"
      "program holds the profile's lock (retry), 9 the driver is unknown or a library\n"
      "of it is missing, 10 the setup library or the installer refused.\n"
      "doctor: 0 nothing wrong, 20 warnings, 21 errors.\n"
      "\n"
      "The manual page: man hyvsetup. Bash completion of commands, data source names\n"
      "and keywords is installed with it.\n",
      out);
}

// The keywords of the attribute table, long/short, wrapped to 80 columns.
void printKeywords(std::FILE* out) {
  // The leading line break sets this list off from the usage text, which run() prints just before
  // it on the same stream.
  std::fputs("\nSettings (KEY as long/short keyword; 'hyvsetup keywords' shows choices and ranges):\n", out);
  // Bytes already written on the current output line; 0 means that the line is still empty and
  // needs its indent.
  size_t column = 0;
  // Walks the table in its own order, so the help lists the settings in the order in which the
  // table holds them.
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const SetupInfo& row = setupInfoTable[i];
    std::string word = row.keyword;
    // The short keyword may be null, which is tested before strcmp reads it. A short form equal to
    // the long one is left out, so such a setting shows one word instead of the same word twice.
    if (row.shortKeyword && std::strcmp(row.shortKeyword, row.keyword) != 0) word.append("/").append(row.shortKeyword);
    // The comma joins the word before the width is measured, so it counts towards the 80 columns
    // and cannot end up alone at the start of a line. The last keyword gets none.
    if (i + 1 < setupInfoCount) word += ",";
    // The 1 is the blank printed before the word. At column 70 a word of 9 bytes ends at 80 and
    // stays; one of 10 would end at 81 and moves to the next line. Testing column > 0 keeps a word
    // too long for any line from producing an empty line first.
    if (column > 0 && column + 1 + word.size() > 80) {
      std::fputc('\n', out);
      column = 0;
    }
    // This blank and the one printed before each word together indent every line by two. fprintf
    // returns the number of bytes it wrote, which keeps column in step with the output.
    if (column == 0) column = static_cast<size_t>(std::fprintf(out, " "));
    column += static_cast<size_t>(std::fprintf(out, " %s", word.c_str()));
  }
  // Ends the last line, which the loop leaves open because it breaks a line only when another word
  // follows.
  std::fputc('\n', out);
}

// True when --json stands among the options (before "--"), so that a usage error is
// reported as JSON too.
bool asksForJson(int argc, char** argv) {
  // Reads the raw arguments because it is called when parsing has failed, so the parsed options
  // are not relied on. The scan starts at 1 to pass over the program's name, and only the exact
  // spelling --json counts.
  for (int at = 1; at < argc; ++at) {
    if (std::strcmp(argv[at], "--") == 0) return false;
    if (std::strcmp(argv[at], "--json") == 0) return true;
  }
  return false;
}

// Hands the parsed line to the one function that carries out its action and returns that
// function's exit status. It does not end the output itself: main passes the status through
// finishOutput, which may still replace it.
int run(const CommandLine& line) {
  // There is no default label, so a compiler that checks switches over enumerations can point out
  // an action added without a case here.
  switch (line.action) {
    case ToolAction::help:
      // Help that was asked for is a result and goes to stdout with status 0; a usage error prints
      // only a short hint, on stderr.
      printUsage(stdout);
      printKeywords(stdout);
      return exitDone;
    case ToolAction::version:
      std::printf("hyvsetup %s\n", HYV_VERSION);
      return exitDone;
    case ToolAction::add:
      // A file data source as the origin takes a path of its own; a plain add shares runRequest
      // with configure and remove. The whole line is passed on, so runRequest can still tell the
      // three apart by its action.
      return line.fromFileDsn ? runAddFromFileDsn(line) : runRequest(line);
    case ToolAction::configure:
    case ToolAction::remove:
      return runRequest(line);
    case ToolAction::list:
      return runList(line);
    case ToolAction::show:
      return runShow(line);
    case ToolAction::test:
      return runTest(line);
    case ToolAction::keywords:
      return runKeywords(line);
    case ToolAction::registerDriver:
      return runRegisterDriver(line);
    case ToolAction::unregisterDriver:
      return runUnregisterDriver(line);
    case ToolAction::doctor:
      return runDoctor(line);
    case ToolAction::exportDataSource:
      // The same command word covers two outputs: with a file DSN given it writes that file,
      // otherwise it exports data sources in the form that apply reads.
      return line.fileDsn ? runExportFileDsn(line) : runExport(line);
    case ToolAction::apply:
      return runApply(line);
    case ToolAction::drivers:
      return runDrivers(line);
  }
  // Reached only when action holds a value that none of the cases names; the function still needs
  // a status to return then.
  return exitUsage;
}

}  // namespace

// Parses first and runs a command only when the whole line was understood, so a usage error
// changes nothing. Both paths leave through finishOutput, which prints a JSON error object where
// one is due and notices output that could not be written.
int main(int argc, char** argv) {
  const ParseOutcome outcome = parseCommandLine(argc, argv);
  if (outcome.error != UsageError::none) {
    char message[512];
    describeUsageError(outcome, message, sizeof message);
    // Has to come before finishOutput, which reads this setting to decide whether to print the
    // error object.
    reportErrorsAsJson(asksForJson(argc, argv));
    // Printed directly instead of through complain(), which would put the program's name in front
    // a second time: the message already starts with it.
    std::fprintf(stderr, "%s\nTry 'hyvsetup --help'.\n", message);
    // Skips the 10 characters of the prefix so that the JSON object carries the bare text, as it
    // does for lines given to complain(). This relies on describeUsageError starting its messages
    // with exactly this prefix; a change of the wording there has to be matched here.
    keepComplaint(message + std::strlen("hyvsetup: "));
    return finishOutput(exitUsage);
  }
  reportErrorsAsJson(outcome.line.json);
  // The command runs to its end before finishOutput starts, so the complaints and flags it
  // recorded are complete when the error object is built.
  return finishOutput(run(outcome.line));
}
