// doctor NAME: one data source as every kind of client sees it. unixODBC's clients read
// the user odbc.ini first and then the system one, and a section of the user's file hides
// a system section of the same name whole (no entry is inherited); services and other
// users see only the system file; iODBC's clients read the files iODBC's variables name
// and list only the data sources named in [ODBC Data Sources]; programs that list data
// sources see only the first 4 KB of names. Then the driver the data source names, its
// libraries, the files' bytes and locks, and finally a connection.
#include <odbcinst.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "data_sources.h"
#include "doctor.h"
#include "loaded_record.h"

namespace {

// SQLDataSources reads the names into a buffer of this size and cuts the rest silently.
constexpr size_t kDataSourceListBytes = 4096;

// Resolves links and dots so that two spellings of one file compare equal in checkIodbc. A path
// that cannot be resolved, for instance because the file is missing, comes back unchanged and is
// then compared as plain text.
std::string realPathOf(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Follows links, and is true for a directory as well. Every failure of stat counts as absence,
// also a directory on the way that may not be searched.
bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 is where
// char is signed.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Letters and digits only, lower case: "HYV-ODBC driver " and "hyv odbc Driver" agree.
std::string normalised(const std::string& text) {
  std::string out;
  // A name without a single letter or digit becomes empty text, so two such names would agree.
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance without regard to case, kept in one row instead of a whole table. After
// round i, row[j] is the number of edits that turn the first i characters of a into the first j of
// b. A swap of neighbours costs two: "Slaes" and "sales" are 2 apart, which checkDataSource still
// takes as similar.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  // From an empty a, the first j characters of b take j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's value one column to the left, which the assignment to row[j]
    // would otherwise have overwritten by the time it is needed.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The three choices are dropping a character of a, inserting one of b, and keeping or
      // replacing the character, which is free when both agree.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The entries of a section as key -> value (first of duplicates, keys in lower case
// for the comparison, with their spelling kept beside).
std::map<std::string, std::pair<std::string, std::string>> entriesOf(Scope scope, const std::string& section) {
  // Neither call below takes a scope, so it has to be chosen before they read.
  useScope(scope);
  std::map<std::string, std::pair<std::string, std::string>> entries;
  // emplace leaves an existing key alone: with Server followed by SERVER, the spelling and value
  // stored for Server stay.
  for (const auto& key : sectionKeys(section, "ODBC.INI"))
    entries.emplace(lower(key), std::make_pair(key, profileValue(section, key.c_str(), "ODBC.INI")));
  return entries;
}

// Called only when both files hold the data source. The two names are passed separately because
// each section is read, and quoted in the report, under the spelling of its own file.
void reportShadowing(const OdbcFiles& files, const std::string& user, const std::string& system,
                     DoctorReport* report) {
  // Two sections that agree in every entry hide nothing that matters.
  const auto mine = entriesOf(Scope::user, user);
  const auto theirs = entriesOf(Scope::system, system);
  // Equal sizes, together with every user entry being found with the same value, prove the two
  // maps equal, so no second loop over the system's entries is needed. Two entries against three
  // differ already by size, even if the two agree.
  bool differ = mine.size() != theirs.size();
  for (const auto& [k, v] : mine) {
    const auto t = theirs.find(k);
    // In each pair, first is the key as spelt in the file and second its value. Values are
    // compared exactly, with case.
    differ = differ || t == theirs.end() || t->second.second != v.second;
  }
  Finding& f = report->add(differ ? Severity::warning : Severity::info, "shadowed",
                           "the user data source [" + user + "] hides the system data source [" + system +
                               "] entirely: unixODBC's clients of this user see only the user's, and inherit no "
                               "entry of the system's",
                           "remove one of them (hyvsetup remove " + user + ", or --system remove), or give them "
                           "different names; services and other users still see the system's");
  f.evidence.push_back("user: " + files.userIni + " [" + user + "]");
  f.evidence.push_back("system: " + files.systemIni + " [" + system + "]");
  // The union of both key sets, sorted by lower-case key. The user's spelling goes in first, and
  // emplace adds the system's only for keys the user's section lacks.
  std::map<std::string, std::string> spelling;
  for (const auto& [k, v] : mine) spelling[k] = v.first;
  for (const auto& [k, v] : theirs) spelling.emplace(k, v.first);
  for (const auto& [k, key] : spelling) {
    const auto m = mine.find(k);
    const auto t = theirs.find(k);
    const std::string a = m == mine.end() ? "(none)" : maskedValue(key, m->second.second);
    const std::string b = t == theirs.end() ? "(none)" : maskedValue(key, t->second.second);
    // The raw values decide, not the masked texts, so two different values that look alike once
    // masked are still listed as differing.
    if (m == mine.end() || t == theirs.end() || m->second.second != t->second.second)
      f.evidence.push_back("differs: " + key + ": user " + a + ", system " + b);
  }
}

// Where the name stands in the list SQLDataSources builds (the user file's names, then
// the system file's that are not among them): false when it falls beyond the list.
void checkListPosition(const std::string& name, DoctorReport* report) {
  std::vector<std::string> names = dataSourceNames(Scope::user);
  for (const auto& n : dataSourceNames(Scope::system)) {
    bool seen = false;
    // A system name that equals an earlier one but for case is left out, because the user's
    // section hides it.
    for (const auto& m : names) seen = seen || strcasecmp(m.c_str(), n.c_str()) == 0;
    if (!seen) names.push_back(n);
  }
  // Each name costs its length plus one separator. With names of 15 characters, 256 of them fill
  // the 4096 bytes exactly, and data source 257 has a position greater than listed and is
  // reported.
  size_t used = 0, listed = 0, position = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (used + names[i].size() + 1 <= kDataSourceListBytes) {
      used += names[i].size() + 1;
      ++listed;
    }
    // Counted from 1, so that 0 can mean the name was not met at all.
    if (strcasecmp(names[i].c_str(), name.c_str()) == 0) position = i + 1;
  }
  if (position == 0 || position <= listed) return;
  Finding& f = report->add(Severity::warning, "beyond-list",
                           "'" + name + "' is data source " + std::to_string(position) + " of " +
                               std::to_string(names.size()) +
                               ": programs that list the data sources (SQLDataSources) see only the first " +
                               std::to_string(listed) + ", whose names fill its 4 KB list",
                           "connecting by name still works; to have it listed, remove data sources that are not "
                           "used or move it nearer the top of its file");
  // Sums up all names, also those that did not fit, so the evidence shows how far the list
  // overflows.
  f.evidence.push_back(std::to_string(names.size()) + " names take " + std::to_string([&] {
                         size_t all = 0;
                         for (const auto& n : names) all += n.size() + 1;
                         return all;
                       }()) + " bytes with their separators; the list holds 4096");
}

// Makes up to two independent findings: the file is not one iODBC reads, and the name is missing
// from the section iODBC lists from. driver is the text to write after the name there;
// checkDataSource passes the raw Driver entry when no registered driver was found.
void checkIodbc(const OdbcFiles& files, const std::string& name, const std::string& fileOfSection, Scope scope,
                const std::string& driver, DoctorReport* report) {
  if (!files.iodbcInstalled) return;
  const std::string real = realPathOf(fileOfSection);
  // Comparing resolved paths keeps this quiet when iODBC's file is a link to the one that holds
  // the section.
  if (real != realPathOf(files.iodbcUserIni) && real != realPathOf(files.iodbcSystemIni)) {
    Finding& f = report->add(Severity::warning, "iodbc-other-file",
                             "programs that use iODBC do not read " + fileOfSection + ", which holds '" + name + "'",
                             "for them, set ODBCINI (user) or SYSODBCINI (system) to that file");
    f.evidence.push_back("iODBC reads " + files.iodbcUserIni + " and " + files.iodbcSystemIni);
  }
  useScope(scope);
  bool listed = false;
  for (const auto& key : sectionKeys("ODBC Data Sources", "ODBC.INI"))
    listed = listed || strcasecmp(key.c_str(), name.c_str()) == 0;
  if (listed) return;
  // An empty answer means the file may be rewritten. The advice then names --fix and a fix is
  // attached; otherwise the reason goes into advice to edit by hand.
  const std::string why = mayRewrite(fileOfSection);
  Finding& f = report->add(Severity::warning, "iodbc-not-listed",
                           "'" + name + "' is not named in [ODBC Data Sources] of " + fileOfSection +
                               ": iODBC's clients do not list it",
                           why.empty() ? "run hyvsetup doctor " + name + " --fix"
                                       : "add '" + name + "=" + driver + "' to [ODBC Data Sources] (" + why + ")");
  f.evidence.push_back(fileOfSection + ": [ODBC Data Sources] has no entry " + name);
  // Here section carries the data source's name and value its driver; applyFixes writes them as
  // one entry of [ODBC Data Sources].
  if (why.empty()) f.fix = {FixKind::addDataSourcesEntry, fileOfSection, name, driver};
}

}  // namespace

// Looks for the driver among the registered ones in three steps: the exact name, the same but for
// case, then the same letters and digits. On success *registered holds the registered spelling and
// the libraries are checked; otherwise it stays empty. entryFile and entrySection are empty for a
// file data source, which gets advice but no fix.
void checkDriver(const std::string& description, const std::string& entryFile, const std::string& entrySection,
                 DoctorReport* report, std::string* registered) {
  // Callers read empty text as "no usable driver" and try no connection, so an old value must not
  // survive.
  registered->clear();
  const std::vector<std::string> drivers = registeredDrivers();
  std::string caseMatch, looseMatch;
  int looseMatches = 0;
  for (const auto& d : drivers) {
    if (d == description) {
      *registered = d;
      // An exact match makes the looser candidates gathered so far irrelevant, since they are used
      // only while registered is empty.
      break;
    }
    if (strcasecmp(d.c_str(), description.c_str()) == 0) caseMatch = d;
    if (normalised(d) == normalised(description)) {
      looseMatch = d;
      ++looseMatches;
    }
  }
  if (registered->empty()) {
    // A match but for case wins. A looser one counts only when it is the only one: for "hyvodbc"
    // with both "HYV ODBC" and "HYV-ODBC" registered, looseMatches is 2, nothing is chosen and the
    // driver is reported as not registered.
    const std::string other = !caseMatch.empty() ? caseMatch : looseMatches == 1 ? looseMatch : "";
    const std::string why = entryFile.empty() ? "" : mayRewrite(entryFile);
    if (!other.empty()) {
      // unixODBC finds a driver without regard to case; other spellings are not found.
      Finding& f = report->add(caseMatch.empty() ? Severity::error : Severity::warning, "driver-other-spelling",
                               "the driver '" + description + "' is registered as '" + other + "'" +
                                   (caseMatch.empty() ? ": the driver manager does not find it (\"Can't open lib\")"
                                                      : ": unixODBC finds it, other driver managers may not"),
                               entryFile.empty() ? "write DRIVER=" + other
                               : why.empty()     ? "run hyvsetup doctor " + entrySection + " --fix"
                                                 : "write Driver=" + other + " (" + why + ")");
      f.evidence.push_back(entryFile.empty() ? "DRIVER=" + description
                                             : entryFile + " [" + entrySection + "] Driver=" + description);
      f.evidence.push_back("odbcinst.ini [" + other + "]");
      // why is also empty when there is no entry file, so both conditions are needed before a fix
      // is attached.
      if (why.empty() && !entryFile.empty()) f.fix = {FixKind::renameDriverEntry, entryFile, entrySection, other};
      *registered = other;
    } else {
      Finding& f = report->add(Severity::error, "driver-not-registered",
                               "the driver '" + description + "' is not registered with the installer: connections "
                               "fail (\"Data source name not found\" or \"Can't open lib\")",
                               "register it (hyvsetup register-driver, or the driver's package), or name a registered "
                               "driver" + (entrySection.empty() ? std::string() : " (hyvsetup configure " + entrySection +
                                                                                   " --driver NAME)"));
      f.evidence.push_back("registered drivers: " + joinNames(drivers));
      // Without a registered name there is no section to read the libraries from.
      return;
    }
  }
  // Driver64 wins when both entries exist; Driver is read only when it is absent or empty. The
  // setup library follows the same rule.
  std::string driverLib = profileValue(*registered, "Driver64", "ODBCINST.INI");
  if (driverLib.empty()) driverLib = profileValue(*registered, "Driver", "ODBCINST.INI");
  std::string setupLib = profileValue(*registered, "Setup64", "ODBCINST.INI");
  if (setupLib.empty()) setupLib = profileValue(*registered, "Setup", "ODBCINST.INI");
  if (driverLib.empty())
    report->add(Severity::error, "driver-without-library",
                "the registration of '" + *registered + "' names no Driver library",
                "register the driver again with its library (hyvsetup register-driver --driver-lib PATH)");
  checkLibrary(driverLib, "Driver", true, report);
  checkLibrary(setupLib, "Setup", false, report);
}

// Runs from the files towards the connection and stops where the next step would have nothing to
// work on: no such data source, no Driver entry, no registered driver, or settings that cannot be
// loaded. What was found before the stop remains in the report.
void checkDataSource(const OdbcFiles& files, const std::string& name, long timeoutSeconds, DoctorReport* report) {
  const std::string user = findDataSource(Scope::user, name);
  const std::string system = findDataSource(Scope::system, name);
  // A file that cannot be read is reported but does not end the checks, because the other one may
  // still hold the data source.
  for (Scope scope : {Scope::user, Scope::system})
    if (const std::string why = unreadableProfile(scope); !why.empty())
      report->add(Severity::error, "file-unreadable", why,
                  "make the file readable for the users and services that connect");
  checkEnvironment(files, report);
  // Tells the lint of the system file whether a user file comes before it, since the mode that
  // reads both appends the system file to the user's.
  const bool userFileExists = fileExists(files.userIni);
  lintProfileFile(files.userIni, "user odbc.ini", name, false, report);
  lintProfileFile(files.systemIni, "system odbc.ini", name, userFileExists, report);

  if (user.empty() && system.empty()) {
    Finding& f = report->add(Severity::error, "not-found",
                             "there is no data source '" + name + "' in the user odbc.ini nor in the system odbc.ini: "
                             "connections fail with \"Data source name not found\" (IM002)",
                             "add it (hyvsetup add " + name + "), or check the name and the environment of the "
                             "program (ODBCINI, ODBCSYSINI, the user it runs as)");
    f.evidence.push_back("user odbc.ini: " + files.userIni);
    f.evidence.push_back("system odbc.ini: " + files.systemIni);
    // Names from both files within two edits are offered, each marked with its scope, so the same
    // name can appear twice.
    std::vector<std::string> near;
    for (Scope scope : {Scope::user, Scope::system})
      for (const auto& n : dataSourceNames(scope))
        if (editDistance(n, name) <= 2) near.push_back(n + (scope == Scope::user ? " (user)" : " (system)"));
    if (!near.empty()) f.evidence.push_back("similar names: " + joinNames(near));
    return;
  }
  if (!user.empty() && !system.empty()) {
    reportShadowing(files, user, system, report);
  } else if (!user.empty()) {
    report->add(Severity::info, "user-only",
                "'" + user + "' is a user data source (" + files.userIni +
                    "): services and other users do not see it",
                "for a daemon or another account, add it as a system data source (hyvsetup --system add)");
  }
  // The user's section wins whenever it exists, as it does for unixODBC. Scope, section and file
  // must all follow this one test: with "sales" in the user's file and "SALES" in the system's,
  // they are Scope::user, "sales" and the user's path.
  const Scope scope = user.empty() ? Scope::system : Scope::user;
  const std::string section = user.empty() ? system : user;
  const std::string file = user.empty() ? files.systemIni : files.userIni;
  checkProfileLock(file, user.empty() ? "system odbc.ini" : "user odbc.ini", report);
  checkListPosition(section, report);

  // Needed again because reportShadowing reads the system's entries last; otherwise Driver could
  // come from the section that is hidden.
  useScope(scope);
  const std::string entry = profileValue(section, "Driver", "ODBC.INI");
  if (entry.empty()) {
    report->add(Severity::error, "no-driver-entry", "[" + section + "] of " + file + " names no Driver",
                "name the driver: hyvsetup configure " + section + " --driver NAME");
    return;
  }
  // After both branches this is either the description of a registered driver or empty.
  std::string driver;
  if (entry.find('/') != std::string::npos) {
    // The driver manager loads a path in Driver= directly; the setup library is unknown.
    report->add(Severity::info, "driver-path", "[" + section + "] names the driver's library by its path: " + entry);
    checkLibrary(entry, "Driver", true, report);
    // Not reported on its own: a path that leads to no registered driver just leaves driver empty,
    // and the connection is skipped below.
    std::string problem;
    if (!resolveDriverEntry(entry, &driver, &problem)) driver.clear();
  } else {
    checkDriver(entry, file, section, report, &driver);
  }
  // Comes before the test for an empty driver, so iODBC's view is checked even when no connection
  // can be tried.
  checkIodbc(files, section, file, scope, driver.empty() ? entry : driver, report);

  // Only a note, since checkDriver has already reported an unregistered driver as an error.
  if (driver.empty()) {
    report->add(Severity::info, "connection-skipped",
                "no connection was tried: the data source's driver is not a registered one");
    return;
  }
  // LoadedRecord is given no scope, so the right one is set once more after the driver checks.
  useScope(scope);
  LoadedRecord loaded(ODBC_CONFIG_DSN, section, {});
  if (!loaded.ok()) {
    report->add(Severity::error, "settings-unreadable", "the data source's settings could not be read (out of memory)");
    return;
  }
  std::string connectString;
  // The string is built with the registered spelling, not the raw Driver entry, so an entry that
  // was matched loosely is tested through the driver it was taken for.
  if (!loaded.connectionString(driver, &connectString)) {
    report->add(Severity::error, "settings-unreadable", "the connection string could not be built (out of memory)");
    return;
  }
  // The slowest check comes last: with a timeout of 10 s the child may run for 15 s before it is
  // killed.
  checkConnection(connectString, "'" + section + "'", timeoutSeconds, report);
}
