// doctor without a name: which installer and driver manager this process uses, every
// file each of them reads in each mode, whether this user may read and write it, the
// environment that chose it, HOME and the password entry.
#include <odbcinst.h>
#include <pwd.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "doctor.h"
#include "kqutl16/driver_manager.h"
#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"

namespace {

// An unset variable and an empty one give the same empty text, so the rules below treat both as
// not set.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Unlike environment, this keeps the two cases apart: an empty variable shows as "ODBCINI=", a
// missing one as "ODBCINI is not set".
std::string describeEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(name) + "=" + value : std::string(name) + " is not set";
}

// A path that cannot be resolved comes back as it was, so a missing file or directory can still be
// shown and compared.
std::string realPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// "exists, readable, writable by you" and the like.
std::string access(const std::string& path) {
  // The function's name hides the system call within this namespace, hence the :: before each use
  // of that. The system call tests the real user id.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    // Saved at once, because the string work below may change errno before the text is made.
    const int why = errno;
    const size_t slash = path.rfind('/');
    // "/etc/odbc.ini" gives "/etc"; a slash at position 0 means the file lies in the root, where
    // substr would give empty text.
    const std::string dir = slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
    std::string text = std::string("missing (") + std::strerror(why) + ")";
    if (::access(dir.c_str(), W_OK) == 0) text += "; you may create it";
    return text;
  }
  if (S_ISDIR(info.st_mode)) return "a directory, not a file";
  // checkInstallation recognises a present file by this first word, so the answers for a missing
  // file and for a directory must begin differently.
  std::string text = "exists";
  text += ::access(path.c_str(), R_OK) == 0 ? ", readable" : ", NOT readable";
  text += ::access(path.c_str(), W_OK) == 0 ? ", writable" : ", not writable";
  return text + " by you";
}

// Without a default label, a compiler that warns about incomplete switches points out a family
// added later. The return after the switch serves values outside the enumeration.
const char* familyName(InstallerFamily family) {
  switch (family) {
    case InstallerFamily::missing: return "none";
    case InstallerFamily::unixOdbc: return "unixODBC 2.3.12 or older";
    case InstallerFamily::unixOdbcConfigLock: return "unixODBC 2.3.13 or newer";
    case InstallerFamily::iodbc: return "iODBC";
  }
  return "unknown";
}

// The driver manager's own version text (SQL_DM_VER), which it gives without a connection.
std::string driverManagerVersion() {
  // Goes only as far as an unconnected connection handle, so no driver or data source is involved.
  // Each failure gives empty text, which the caller takes as "no version to show".
  const DriverManagerApi& dm = driverManager();
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string version;
  if (dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_ERROR) return version;
  // ODBC wants the version attribute set before a connection handle is allocated. The && keeps
  // that order and skips the allocation when the attribute is refused.
  if (dm.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER) !=
          SQL_ERROR &&
      dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) != SQL_ERROR) {
    using GetInfo = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
    char text[64] = {};
    SQLSMALLINT length = 0;
    // The symbol is looked up by name and may be absent, so the pointer is tested before the call.
    if (auto getInfo = reinterpret_cast<GetInfo>(driverManagerSymbol("SQLGetInfo"));
        getInfo && getInfo(dbc, SQL_DM_VER, text, sizeof text, &length) != SQL_ERROR)
      version = text;
    // The connection handle goes before the environment it belongs to. It is freed inside this
    // block because only here was it allocated.
    dm.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  dm.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return version;
}

// True for a directory as well, which the file data source directory relies on.
bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

// Works out the paths for unixODBC and for iODBC side by side, from the installer's answers and
// the environment. It makes no findings; the checks compare and judge these paths later.
OdbcFiles odbcFiles() {
  OdbcFiles files;
  char path[kInstallerPathSize] = {};
  // The installer's own answer is preferred to any rule repeated here.
  if (installer()._odbcinst_UserINI(path, 0)) files.userIni = path;
  // Emptied so that nothing of the user's path is left in the buffer for the next call.
  path[0] = '\0';
  if (installer()._odbcinst_SystemINI(path, 0)) files.systemIni = path;
  // unixODBC's rules: the system directory is $ODBCSYSINI, else /etc; odbcinst.ini is
  // named by $ODBCINSTINI inside it; the user's odbcinst.ini lies in $HOME.
  const std::string systemDir = environment("ODBCSYSINI").empty() ? "/etc" : environment("ODBCSYSINI");
  // Only when the installer gave no answer is the path put together by rule: with
  // ODBCSYSINI=/opt/odbc it becomes /opt/odbc/odbc.ini.
  if (files.systemIni.empty()) files.systemIni = systemDir + "/odbc.ini";
  const std::string instName = environment("ODBCINSTINI").empty() ? "odbcinst.ini" : environment("ODBCINSTINI");
  // (unixODBC joins the two even when ODBCINSTINI holds a path: see checkEnvironment.)
  files.odbcinstIni = systemDir + "/" + instName;
  // Without HOME this is /home/.odbcinst.ini, the path the home-unset finding shows.
  files.userOdbcinst = (environment("HOME").empty() ? std::string("/home") : environment("HOME")) + "/.odbcinst.ini";
  char dsnPath[1024] = {};
  // The default is empty, so an empty buffer means the entry is absent or blank, and the directory
  // under the system directory is taken.
  SQLGetPrivateProfileString("ODBC", "FileDSNPath", "", dsnPath, sizeof dsnPath, "ODBCINST.INI");
  files.fileDsnPath = dsnPath[0] ? dsnPath : systemDir + "/ODBCDataSources";

  // iODBC: ODBCINI, else ~/.odbc.ini (from HOME); SYSODBCINI, else /etc/odbc.ini;
  // SYSODBCINSTINI, else /etc/odbcinst.ini (ODBCINSTINI names the user's odbcinst.ini to
  // iODBC). It does not know ODBCSYSINI.
  const std::string home = environment("HOME");
  // With neither ODBCINI nor HOME set, the result is /.odbc.ini.
  files.iodbcUserIni = !environment("ODBCINI").empty() ? environment("ODBCINI") : home + "/.odbc.ini";
  files.iodbcSystemIni = !environment("SYSODBCINI").empty() ? environment("SYSODBCINI") : "/etc/odbc.ini";
  files.iodbcOdbcinst = !environment("SYSODBCINSTINI").empty() ? environment("SYSODBCINSTINI") : "/etc/odbcinst.ini";
  // Looks for the library file in fixed places without loading it. The result switches all iODBC
  // checks on or off, so a copy in another directory leaves them off.
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib",
                          "/usr/local/lib"})
    files.iodbcInstalled = files.iodbcInstalled || fileExists(std::string(dir) + "/libiodbc.so.2");
  return files;
}

// Shared by the check of the installation and that of a single data source. It looks only at
// combinations of variables that lead the two driver managers to unexpected files, and adds
// nothing when none is set.
void checkEnvironment(const OdbcFiles& files, DoctorReport* report) {
  // ODBCSYSINI names a directory; a file there makes every system file "missing".
  const std::string sys = environment("ODBCSYSINI");
  if (!sys.empty()) {
    struct stat info;
    // A path that does not exist makes stat fail and is not reported here.
    if (stat(sys.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      report->add(Severity::error, "odbcsysini-not-directory", "ODBCSYSINI names a file, not a directory: " + sys,
                  "set ODBCSYSINI to the directory that holds odbcinst.ini and odbc.ini");
  }
  // unixODBC takes ODBCINSTINI as a file name inside the system directory.
  const std::string inst = environment("ODBCINSTINI");
  // With ODBCSYSINI unset and ODBCINSTINI=/opt/odbcinst.ini, odbcFiles joins the two to
  // /etc//opt/odbcinst.ini, and the evidence shows that path.
  if (inst.find('/') != std::string::npos)
    report->add(Severity::error, "odbcinstini-path",
                "ODBCINSTINI holds a path (" + inst + "): unixODBC takes it as a file name inside " +
                    (sys.empty() ? std::string("/etc") : sys) + " and finds no driver",
                "give ODBCINSTINI a bare file name (or unset it); for iODBC set SYSODBCINSTINI to the path instead")
        .evidence.push_back("unixODBC reads its drivers from " + files.odbcinstIni);
  if (files.iodbcInstalled && !sys.empty() && environment("SYSODBCINSTINI").empty() &&
      files.iodbcOdbcinst != files.odbcinstIni)
    report->add(Severity::warning, "iodbc-without-odbcinstini",
                "ODBCSYSINI is set, but iODBC ignores it: programs that use iODBC read their drivers from " +
                    files.iodbcOdbcinst + " and their system data sources from " + files.iodbcSystemIni,
                "for them, also set SYSODBCINSTINI=" + files.odbcinstIni + " and SYSODBCINI=" + files.systemIni +
                    " (not ODBCINSTINI, which unixODBC reads as a file name)");
}

// First reports plain facts, namely the libraries, the environment and the files, and then judges
// them: the variables, HOME against the password entry, and finally the content and locks of the
// files. A missing library is an error but does not end the run, since the files can be examined
// without it.
void checkInstallation(const OdbcFiles& files, DoctorReport* report) {
  char library[PATH_MAX] = {};
  installerLibraryFile(library, sizeof library);
  const InstallerFamily family = installerFamily();
  if (family == InstallerFamily::missing) {
    report->add(Severity::error, "installer-missing", "no ODBC installer library could be loaded",
                "install unixODBC's libodbcinst (Debian: apt install odbcinst libodbcinst2)");
  } else {
    report->add(Severity::info, "installer", familyName(family))
        .evidence.push_back(std::string("library ") + realPathOf(library));
  }
  char manager[PATH_MAX] = {};
  driverManagerLibraryFile(manager, sizeof manager);
  // The call's result is not used; the zeroed buffer still being empty is what tells that no
  // library was found.
  if (!manager[0]) {
    const char* why = driverManagerLoadError();
    report->add(Severity::error, "driver-manager-missing", "no ODBC driver manager could be loaded",
                "install unixODBC's driver manager (Debian: apt install libodbc2)")
        .evidence.push_back(why ? why : "");
  } else {
    Finding& f = report->add(Severity::info, "driver-manager", "driver manager: " + realPathOf(manager));
    const std::string version = driverManagerVersion();
    // A version that could not be had is left out, because the loaded library is worth reporting
    // without it.
    if (!version.empty()) f.evidence.push_back("SQL_DM_VER " + version);
  }

  // The environment that chose the files below.
  Finding& env = report->add(Severity::info, "environment", "the environment that chooses the files");
  // Variables that are not set are listed too, since their absence decides the paths just as much.
  for (const char* name : {"ODBCINI", "ODBCSYSINI", "ODBCINSTINI", "ODBCSEARCH", "SYSODBCINI", "SYSODBCINSTINI", "HOME"})
    env.evidence.push_back(describeEnvironment(name));
  // getpwuid returns storage that a later call may overwrite, so the entry is read on the spot and
  // asked for again further down.
  if (const struct passwd* entry = getpwuid(getuid()))
    env.evidence.push_back("password entry of uid " + std::to_string(getuid()) + ": " + entry->pw_name + ", home " +
                           (entry->pw_dir ? entry->pw_dir : "(none)"));
  else
    env.evidence.push_back("uid " + std::to_string(getuid()) + " has no password entry");

  // The paths point into files, which outlives the table. The role is more than a label: the tests
  // below compare its text, so a renamed role has to be renamed there too.
  struct FileRole {
    const char* role;
    const std::string* path;
    const char* readBy;
  };
  const FileRole roles[] = {
      {"user odbc.ini", &files.userIni, "user data sources; read first in the mode that reads both"},
      {"system odbc.ini", &files.systemIni, "system data sources; appended in the mode that reads both"},
      {"odbcinst.ini", &files.odbcinstIni, "drivers and the installer's own settings"},
      {"user odbcinst.ini", &files.userOdbcinst, "the user's own driver entries"},
      {"file data source directory", &files.fileDsnPath, "where a file data source given without a path lies"},
  };
  Finding& list = report->add(Severity::info, "files", "the files unixODBC reads");
  // For the directory only its presence is told, because access would answer "a directory, not a
  // file" for a correct one.
  for (const auto& r : roles)
    list.evidence.push_back(std::string(r.role) + ": " + *r.path + " (" + r.readBy + "): " +
                            (std::strcmp(r.role, "file data source directory") == 0
                                 ? (fileExists(*r.path) ? "exists" : "missing")
                                 : access(*r.path)));
  if (files.iodbcInstalled) {
    Finding& iodbc = report->add(Severity::info, "iodbc-files", "the files iODBC's clients read");
    iodbc.evidence.push_back("user odbc.ini: " + files.iodbcUserIni + ": " + access(files.iodbcUserIni));
    iodbc.evidence.push_back("system odbc.ini: " + files.iodbcSystemIni + ": " + access(files.iodbcSystemIni));
    iodbc.evidence.push_back("odbcinst.ini: " + files.iodbcOdbcinst + ": " + access(files.iodbcOdbcinst));
  }

  checkEnvironment(files, report);

  // HOME and the password entry: unixODBC takes the user's odbc.ini from the password
  // entry's home (or "/home" without one), the user's odbcinst.ini from HOME.
  const struct passwd* entry = getpwuid(getuid());
  const std::string home = environment("HOME");
  // The missing entry has to be tested first, since the other two branches read through the
  // pointer. At most one of the three findings is made.
  if (!entry) {
    Finding& f = report->add(Severity::warning, "no-password-entry",
                             "user id " + std::to_string(getuid()) + " has no password entry (as in many containers)",
                             "set ODBCINI to the user odbc.ini to use (and HOME for .odbcinst.ini), or add a "
                             "password entry for the user");
    f.evidence.push_back("without ODBCINI unixODBC reads the user data sources from /home/.odbc.ini");
    f.evidence.push_back("the user odbc.ini resolves to " + files.userIni);
  } else if (home.empty()) {
    report->add(Severity::warning, "home-unset",
                "HOME is not set: unixODBC looks for the user's odbcinst.ini in " + files.userOdbcinst,
                "set HOME (the user odbc.ini still comes from the password entry's home " +
                    std::string(entry->pw_dir ? entry->pw_dir : "") + ")");
  } else if (entry->pw_dir && realPathOf(home) != realPathOf(entry->pw_dir) && environment("ODBCINI").empty()) {
    // Reached only when ODBCINI is empty, as that variable would settle the user odbc.ini whatever
    // the homes are. Both homes are compared resolved, so a HOME that is a link to the other
    // raises nothing.
    Finding& f = report->add(Severity::warning, "home-differs",
                             "HOME differs from the password entry's home: the user odbc.ini comes from one, "
                             ".odbcinst.ini from the other",
                             "set ODBCINI to the odbc.ini you mean");
    f.evidence.push_back("HOME=" + home);
    f.evidence.push_back(std::string("password entry home: ") + entry->pw_dir);
  }
  // A prefix test: missing files and directories give other first words and are passed over.
  if (access(files.userIni).rfind("exists", 0) == 0) {
    struct stat info;
    if (stat(files.userIni.c_str(), &info) == 0 && info.st_size == 0)
      report->add(Severity::info, "user-file-empty",
                  "the user odbc.ini " + files.userIni +
                      " is empty (a read through unixODBC creates it when it is missing)");
  }

  for (const auto& r : roles) {
    // These two are only listed above; neither their content nor their locks are examined.
    if (std::strcmp(r.role, "file data source directory") == 0 || std::strcmp(r.role, "user odbcinst.ini") == 0)
      continue;
    // Only the system odbc.ini is ever read behind another file, and only if the user's exists.
    const bool appended = std::strcmp(r.role, "system odbc.ini") == 0 && fileExists(files.userIni);
    lintProfileFile(*r.path, r.role, "", appended, report);
    // Locks matter here for the two odbc.ini files only; odbcinst.ini gets the lint alone.
    if (std::strcmp(r.role, "odbcinst.ini") != 0) checkProfileLock(*r.path, r.role, report);
  }
}
