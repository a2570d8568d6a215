// register-driver, unregister-driver and drivers (see commands.h): the driver's entry of
// odbcinst.ini, for installations from source, and the list of registered drivers. The
// writes go through the installer (SQLInstallDriverEx, SQLRemoveDriver), which counts
// the registrations in the entry's UsageCount, so that a package and a source
// installation of the same driver do not drop each other's entry; --if-missing keeps an
// entry that exists (no second count), so that a script may run it again and again.
// Data sources are never touched.
#include <dlfcn.h>
#include <limits.h>
#include <odbcinst.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "data_sources.h"
#include "driver_libraries.h"
#include "section_plan.h"
#include "kqutl16/ram.h"
#include "installer_errors.h"
#include "output.h"

namespace {

// The folder of the utility library this program runs with: an installation puts the
// setup library (and, from the driver's package, the driver) beside it.
std::string libraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ramAlloc), &info) == 0 || !info.dli_fname) return "";
  char resolved[PATH_MAX];
  std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool isFile(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// An absolute form of path: the real path of an existing file, else path below the
// current folder.
std::string absolute(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

// A text that the installer would write into odbcinst.ini as it is: no control
// character (a line break would add lines), and for the section name no bracket.
bool fitsTheFile(const std::string& text, bool isSectionName) {
  if (text.empty()) return false;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (isSectionName && (c == '[' || c == ']' || c == '=')) return false;
  }
  return true;
}

std::string description(const CommandLine& line) {
  return line.description ? line.description : defaultDriverDescription;
}

// The entries of a driver's section of odbcinst.ini; present false when it has none.
SectionEntries driverEntry(const std::string& name, bool* present) {
  SectionEntries entries;
  for (const auto& key : sectionKeys(name, "ODBCINST.INI"))
    entries.emplace_back(key, profileValue(name, key.c_str(), "ODBCINST.INI"));
  *present = false;
  for (const auto& driver : registeredDrivers()) *present = *present || strcasecmp(driver.c_str(), name.c_str()) == 0;
  return entries;
}

// The folder of odbcinst.ini, as the installer names it (an inquiry writes nothing).
std::string odbcinstFile() {
  std::string entry = std::string("x") + '\0' + "Driver=x" + '\0' + '\0';
  char folder[PATH_MAX] = {};
  WORD length = 0;
  DWORD usage = 0;
  SQLInstallDriverEx(entry.data(), nullptr, folder, sizeof folder, &length, ODBC_INSTALL_INQUIRY, &usage);
  return std::string(folder) + "/odbcinst.ini";
}

void printEntryJson(bool changed, const char* action, const std::string& name, const std::string& file,
                    const SectionEntries& before, bool beforePresent, const SectionEntries& after,
                    bool afterPresent) {
  std::printf("{\"changed\": %s, \"action\": %s, \"driver\": %s, \"file\": %s,\n \"before\": %s,\n \"after\": %s}\n",
              changed ? "true" : "false", jsonString(action).c_str(), jsonString(name).c_str(),
              jsonString(file).c_str(), sectionJson(before, beforePresent).c_str(),
              sectionJson(after, afterPresent).c_str());
  noteJsonResult();
}

}  // namespace

int runRegisterDriver(const CommandLine& line) {
  const std::string name = description(line);
  if (!fitsTheFile(name, true))
    return complain(exitUsage, "'" + name + "' cannot be a driver description (no control characters, [ ] or =)");
  const std::string folder = libraryFolder();
  const std::string setup = absolute(line.setupLib ? line.setupLib : folder + "/libhyvsetup.so");
  const std::string driver = absolute(line.driverLib ? line.driverLib : folder + "/libhyvodbc.so");
  for (const std::string* path : {&setup, &driver})
    if (!fitsTheFile(*path, false)) return complain(exitUsage, "'" + *path + "' cannot be written as a path");
  if (!isFile(setup))
    return complain(exitDriverProblem, "the setup library " + setup + " does not exist (--setup-lib names it)");
  bool present = false;
  const SectionEntries before = driverEntry(name, &present);
  if (present && line.ifMissing) {
    if (line.json) {
      printEntryJson(false, "unchanged", name, odbcinstFile(), before, true, before, true);
    } else {
      std::printf("Driver '%s' is registered already; its entry was kept as it is (unchanged).\n",
                  printable(name).c_str());
    }
    return exitDone;
  }
  if (!isFile(driver))
    std::fprintf(stderr, "hyvsetup: note: the driver library %s does not exist (yet); the entry names it all the same\n",
                 printable(driver).c_str());

  // The entry: "Name\0Key=value\0...\0\0".
  std::string entry = name + '\0' + "Description=HYV ODBC driver" + '\0' + "Driver=" + driver + '\0' +
                      "Setup=" + setup + '\0' + "Setup64=" + setup + '\0' + '\0';
  // The inquiry names the folder of odbcinst.ini and writes nothing; it is made first
  // because every installer call empties the installer's error list.
  char folderOut[PATH_MAX] = {};
  WORD folderLength = 0;
  DWORD usage = 0;
  SQLInstallDriverEx(entry.data(), nullptr, folderOut, sizeof folderOut, &folderLength, ODBC_INSTALL_INQUIRY, &usage);
  const std::string file = std::string(folderOut) + "/odbcinst.ini";
  if (!SQLInstallDriverEx(entry.data(), nullptr, folderOut, sizeof folderOut, &folderLength, ODBC_INSTALL_COMPLETE,
                          &usage)) {
    const InstallerErrorReport report = printInstallerErrors(stderr);
    complain(0, "the driver's entry was not written to " + file);
    // The installer reports a file it cannot write as a general error.
    return access(folderOut, W_OK) != 0 || (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0)
               ? exitFileError
               : report.printed ? report.status : exitRefused;
  }
  if (line.json) {
    bool after = false;
    const SectionEntries entries = driverEntry(name, &after);
    printEntryJson(true, "registered", name, file, before, present, entries, after);
    return exitDone;
  }
  std::printf("Driver '%s' registered in %s/odbcinst.ini (usage count %lu): Driver=%s, Setup=%s\n",
              printable(name).c_str(), printable(folderOut).c_str(), static_cast<unsigned long>(usage),
              printable(driver).c_str(), printable(setup).c_str());
  return exitDone;
}

int runUnregisterDriver(const CommandLine& line) {
  const std::string name = description(line);
  std::string problem;
  if (!driverIsRegistered(name, &problem)) return complain(exitDriverProblem, problem);
  bool present = false;
  const SectionEntries before = driverEntry(name, &present);
  DWORD usage = 0;
  if (!SQLRemoveDriver(name.c_str(), 0, &usage)) {
    const InstallerErrorReport report = printInstallerErrors(stderr);
    if (report.printed == 0) return complain(exitRefused, "the driver could not be unregistered");
    return report.status;
  }
  if (line.json) {
    bool after = false;
    const SectionEntries entries = driverEntry(name, &after);
    printEntryJson(true, usage == 0 ? "removed" : "unregistered", name, odbcinstFile(), before, present, entries, after);
    return exitDone;
  }
  if (usage == 0)
    std::printf("Driver '%s' unregistered; its entry was removed. Data sources were not touched.\n",
                printable(name).c_str());
  else
    std::printf("Driver '%s' unregistered once; %lu registration%s remain, so its entry stays.\n",
                printable(name).c_str(), static_cast<unsigned long>(usage), usage == 1 ? "" : "s");
  return exitDone;
}

int runDrivers(const CommandLine& line) {
  const std::vector<std::string> drivers = registeredDrivers();
  std::vector<DriverLibraries> found;
  for (const auto& name : drivers) found.push_back(inspectDriverLibraries(name, true));
  auto state = [](const LibraryState& library) -> std::string {
    if (library.path.empty()) return "none";
    if (!library.exists) return "missing";
    return library.loads ? "loads" : "cannot be loaded: " + library.loadError;
  };
  if (line.json) {
    auto libraryJson = [](const LibraryState& library) {
      return "{\"path\": " + jsonString(library.path) + ", \"exists\": " + (library.exists ? "true" : "false") +
             ", \"loads\": " + (library.loads ? "true" : "false") + ", \"error\": " + jsonString(library.loadError) +
             "}";
    };
    std::string json = "[";
    for (size_t i = 0; i < found.size(); ++i) {
      const DriverLibraries& d = found[i];
      json += std::string(i ? ",\n " : "") + "{\"name\": " + jsonString(d.description) + ", \"driver\": " +
              libraryJson(d.driver) + ", \"setup\": " + libraryJson(d.setup) + ", \"this_setup_library\": " +
              (d.setupIsOurs ? "true" : "false") + ", \"usage_count\": " +
              jsonString(profileValue(d.description, "UsageCount", "ODBCINST.INI")) + "}";
    }
    std::printf("%s]\n", json.c_str());
    noteJsonResult();
    return exitDone;
  }
  std::vector<std::vector<std::string>> rows{{"DRIVER", "LIBRARY", "STATE", "SETUP", "STATE"}};
  for (const auto& d : found)
    rows.push_back({d.description, d.driver.path, state(d.driver), d.setup.path,
                    state(d.setup) + (d.setupIsOurs ? " (this driver's)" : "")});
  printColumns(stdout, rows);
  return exitDone;
}
