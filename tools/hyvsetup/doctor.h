// hyvsetup doctor: finds why a connection through a data source will fail before the
// user has to ask. Each check adds findings to one report: a severity, what is wrong,
// the evidence (files, lines, entries, what the loader said) and what to do; a finding
// with one safe, lossless repair carries it, and doctor --fix applies it through the
// profile store's atomic commit (doctor_fix.cpp). Nothing else is ever written.
//
// The checks, one concern per file:
//   doctor_installation.cpp  installer and driver manager, the files each mode reads,
//                            the environment that chose them, HOME and the password entry
//   doctor_profile_lint.cpp  what the installer's reader makes of a file's bytes, and
//                            the profile store's lock beside it
//   doctor_data_source.cpp   one data source as user, system and iODBC clients see it
//   doctor_libraries.cpp     a driver's libraries: present, of this architecture, loadable
//   doctor_connection.cpp    the connection test, in a child process with a time limit
//   doctor_file_dsn.cpp      a file data source (.dsn)
//   doctor_child_process.cpp the child processes that load libraries and connect
//   doctor_fix.cpp           the repairs
//   doctor.cpp               the command: runs the checks, prints text or JSON
//
// Libraries of drivers are loaded only in child processes, never into the tool. Values
// of settings that look like passwords are never printed (maskedValue).
//
// A report belongs to the one thread that runs the command.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "command_line.h"

enum class Severity { info, warning, error };

// The one repair a finding may carry. Each changes one file and nothing beyond it.
enum class FixKind {
  none,
  removeByteOrderMark,   // file
  unindentEntries,       // file
  addDataSourcesEntry,   // file: [ODBC Data Sources] gets section = value
  renameDriverEntry,     // file: [section] Driver = value (the registered spelling)
};

struct Fix {
  FixKind kind = FixKind::none;
  std::string file;     // absolute path
  std::string section;  // renameDriverEntry, addDataSourcesEntry: the data source
  std::string value;    // the driver description to write
};

struct Finding {
  Severity severity = Severity::info;
  std::string id;       // stable, lower-case words joined by '-' (listed in the manual page)
  std::string summary;  // one line: what is wrong (or, for info, what is so)
  std::vector<std::string> evidence;
  std::string advice;   // what to do ("" for info findings that need nothing)
  Fix fix;
  bool fixed = false;   // set by doctor_fix.cpp once the repair was committed
};

struct DoctorReport {
  std::vector<Finding> findings;
  Finding& add(Severity severity, const std::string& id, const std::string& summary,
               const std::string& advice = "");
};

// Exit statuses of doctor (beyond 0, nothing wrong): worst unrepaired finding.
enum DoctorStatus : int {
  doctorWarnings = 20,
  doctorErrors = 21,
};

// The files unixODBC reads, as resolved for this process (doctor_installation.cpp).
struct OdbcFiles {
  std::string userIni;        // the user's odbc.ini ($ODBCINI, else the password entry's home)
  std::string systemIni;      // $ODBCSYSINI/odbc.ini or /etc/odbc.ini
  std::string odbcinstIni;    // $ODBCSYSINI/($ODBCINSTINI or odbcinst.ini)
  std::string userOdbcinst;   // $HOME/.odbcinst.ini
  std::string fileDsnPath;    // [ODBC] FileDSNPath of odbcinst.ini, else <system dir>/ODBCDataSources
  // iODBC's choices for the same process.
  std::string iodbcUserIni, iodbcSystemIni, iodbcOdbcinst;
  bool iodbcInstalled = false;  // its driver manager is on the library path
};
OdbcFiles odbcFiles();

// Variables that send unixODBC or iODBC to the wrong files.
void checkEnvironment(const OdbcFiles& files, DoctorReport* report);

// The installation: installer, driver manager, files and environment.
void checkInstallation(const OdbcFiles& files, DoctorReport* report);

// What readers make of the file at path (role names it in findings: "user odbc.ini").
// section "" looks at every section, else only at that data source's lines. appended
// is true for a file the installer reads second (its indented entries are dropped).
void lintProfileFile(const std::string& path, const char* role, const std::string& section, bool appended,
                     DoctorReport* report);
// The profile store's lock of the file at path: held by someone, or unusable for this user.
void checkProfileLock(const std::string& path, const char* role, DoctorReport* report);

// One data source by name, in both scopes, with its driver, libraries and connection.
void checkDataSource(const OdbcFiles& files, const std::string& name, long timeoutSeconds, DoctorReport* report);

// The driver named by description (as registered in odbcinst.ini): registration and
// libraries. *registered receives the registered spelling ("" when none matches).
// entryFile and entrySection say where the description came from, for the fix.
void checkDriver(const std::string& description, const std::string& entryFile, const std::string& entrySection,
                 DoctorReport* report, std::string* registered);

// A library a driver's registration names (role: "Driver", "Setup"). required: the
// connection needs it (an error when it is unusable), else only configuring does.
// Without mayLoad only the file and its header are looked at (a library that a file
// from elsewhere names is not run, not even in a child process).
void checkLibrary(const std::string& path, const char* role, bool required, DoctorReport* report,
                  bool mayLoad = true);

// Connects with text (a connection string) in a child process with a login timeout of
// timeoutSeconds; the child is killed when it has not finished a few seconds later.
void checkConnection(const std::string& text, const std::string& subject, long timeoutSeconds,
                     DoctorReport* report);

// A function of the driver manager that the connection test's table lacks (null when
// the driver manager has no such function or none is bound).
void* driverManagerSymbol(const char* name);

// A file data source at path (already resolved, see file_dsn.h).
void checkFileDsn(const OdbcFiles& files, const std::string& path, long timeoutSeconds, DoctorReport* report);

// Runs work in a forked child whose stdout and stderr go to /dev/null; what work writes
// to the descriptor it is given comes back in *output. The child is killed when it has
// not ended after limitSeconds (*timedOut then true). Returns the child's exit status,
// or -1 when it could not be started or did not exit by itself.
int runInChild(const std::function<int(int fd)>& work, long limitSeconds, std::string* output, bool* timedOut);

// "" when this user may have the file at path rewritten by the profile store (the file
// and its directory writable), else why not ("not writable by you").
std::string mayRewrite(const std::string& path);

// Lists every repair of the report before it is done and, unless dryRun, applies it.
// What the repair does, in one line.
std::string describeFix(const Fix& fix);
// The list goes to out.
void applyFixes(DoctorReport* report, bool dryRun, std::FILE* out);

// "********" for keys that hold passwords (PWD, Password, ...), else value.
std::string maskedValue(const std::string& key, const std::string& value);

// The command.
int runDoctor(const CommandLine& line);
