// register-driver and unregister-driver (see commands.h): the driver's entry of
// odbcinst.ini, for installations from source. Both go through the installer
// (SQLInstallDriverEx, SQLRemoveDriver), which counts the registrations in the entry's
// UsageCount, so that a package and a source installation of the same driver do not
// drop each other's entry. Data sources are never touched.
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
  if (!isFile(setup)) return complain(exitRefused, "the setup library " + setup + " does not exist (--setup-lib names it)");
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
    printInstallerErrors(stderr);
    return complain(exitRefused, "the driver's entry was not written to " + file);
  }
  std::printf("Driver '%s' registered in %s/odbcinst.ini (usage count %lu): Driver=%s, Setup=%s\n",
              printable(name).c_str(), printable(folderOut).c_str(), static_cast<unsigned long>(usage),
              printable(driver).c_str(), printable(setup).c_str());
  return exitDone;
}

int runUnregisterDriver(const CommandLine& line) {
  const std::string name = description(line);
  std::string problem;
  if (!driverIsRegistered(name, &problem)) return complain(exitRefused, problem);
  DWORD usage = 0;
  if (!SQLRemoveDriver(name.c_str(), 0, &usage)) {
    if (printInstallerErrors(stderr).printed == 0) std::fputs("hyvsetup: the driver could not be unregistered\n", stderr);
    return exitRefused;
  }
  if (usage == 0)
    std::printf("Driver '%s' unregistered; its entry was removed. Data sources were not touched.\n",
                printable(name).c_str());
  else
    std::printf("Driver '%s' unregistered once; %lu registration%s remain, so its entry stays.\n",
                printable(name).c_str(), static_cast<unsigned long>(usage), usage == 1 ? "" : "s");
  return exitDone;
}
