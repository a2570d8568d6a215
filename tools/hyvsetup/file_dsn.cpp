// File data sources (see file_dsn.h): export through SQLWriteFileDSN into a temporary
// file that is renamed over the target once whole, and add from one read through
// SQLReadFileDSN.
#include "file_dsn.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "data_sources.h"
#include "hyvsetup/setup_info.h"
#include "installer_errors.h"
#include "output.h"
#include "setting_arguments.h"

namespace {

// The largest count a WORD can hold, since the installer takes buffer sizes as a 16-bit WORD.
constexpr WORD kReadBufferSize = 65535;

bool endsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// The [ODBC] value of key in the file at path, as SQLReadFileDSN returns it.
bool readValue(const std::string& path, const std::string& key, std::string* value) {
  std::string buffer(kReadBufferSize, '\0');
  WORD length = 0;
  if (!SQLReadFileDSN(path.c_str(), "ODBC", key.c_str(), buffer.data(), kReadBufferSize, &length)) return false;
  // Cuts the text at its first NUL. The zero fill supplies that NUL after a shorter value, and the
  // string's own terminator stops strlen even if the buffer is full, so length is not needed.
  buffer.resize(std::strlen(buffer.c_str()));
  *value = buffer;
  return true;
}

}  // namespace

// *path is set only on success and *problem only on failure. On success the path contains a '/'
// and ends in ".dsn"; runExportFileDsn relies on both when it splits the path and cuts off the
// last four characters.
bool resolveFileDsnPath(const std::string& given, const OdbcFiles& files, std::string* path,
                        std::string* problem) {
  if (given.empty()) {
    *problem = "the file data source needs a name";
    return false;
  }
  std::string full;
  if (given.find('/') == std::string::npos) {
    full = files.fileDsnPath + "/" + given;
  } else if (given[0] == '/') {
    full = given;
  } else {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) {
      *problem = std::string("the current directory cannot be named: ") + std::strerror(errno);
      return false;
    }
    full = std::string(cwd) + "/" + given;
  }
  // The comparison is case-sensitive: "sales" becomes "sales.dsn", and "sales.DSN" becomes
  // "sales.DSN.dsn".
  if (!endsWith(full, ".dsn")) full += ".dsn";
  // Leaves room for the eight bytes that the export's temporary name adds, a leading '.' and
  // ".XXXXXX": "sales.dsn" (9 bytes) becomes ".sales.XXXXXX.dsn" (17).
  if (full.size() > FILENAME_MAX - 8) {
    *problem = "the file data source's path is too long: " + full;
    return false;
  }
  *path = full;
  return true;
}

// Letter case is ignored, so "Driver" and "driver" match as well.
bool isFileDsnKeyword(const std::string& key) {
  for (const char* word : {"DRIVER", "DSN", "FILEDSN", "SAVEFILE"})
    if (strcasecmp(key.c_str(), word) == 0) return true;
  return false;
}

bool readFileDsn(const std::string& path, std::vector<std::pair<std::string, std::string>>* entries,
                 std::string* problem) {
  entries->clear();
  struct stat info;
  // Must come before any SQLReadFileDSN call, which would create a missing file instead of
  // failing.
  if (stat(path.c_str(), &info) != 0) {
    *problem = path + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0) {
    *problem = path + (S_ISREG(info.st_mode) ? " cannot be read: " + std::string(std::strerror(errno)) : " is not a file");
    return false;
  }
  // The installer lists the section as "KEY=VALUE;KEY=VALUE;" (into a buffer it expects
  // empty); each value is then read by itself, so that a ';' inside a value does not cut it.
  std::string list(kReadBufferSize, '\0');
  WORD length = 0;
  if (!SQLReadFileDSN(path.c_str(), "ODBC", nullptr, list.data(), kReadBufferSize, &length)) {
    *problem = path + " cannot be read by the installer";
    return false;
  }
  list.resize(std::strlen(list.c_str()));
  // Each round takes one key, then steps over its whole value. With "PWD=a;b;DSN=c;" the value
  // read for PWD is "a;b", so the search for the separator starts after the b and the next key is
  // "DSN". Searching from the '=' would stop at the first ';' and give the key "b;DSN".
  for (size_t pos = 0; pos < list.size();) {
    const size_t equals = list.find('=', pos);
    if (equals == std::string::npos) break;
    const std::string key = list.substr(pos, equals - pos);
    std::string value;
    // A key whose value cannot be read stays in the list with an empty value; the skip below then
    // moves nothing and the next ';' ends the entry.
    if (!readValue(path, key, &value)) value.clear();
    entries->emplace_back(key, value);
    pos = equals + 1;
    if (list.compare(pos, value.size(), value) == 0) pos += value.size();
    const size_t separator = list.find(';', pos);
    pos = separator == std::string::npos ? list.size() : separator + 1;
  }
  if (entries->empty()) {
    *problem = path + " has no [ODBC] section with entries (a file data source keeps its settings there)";
    return false;
  }
  return true;
}

int runExportFileDsn(const CommandLine& line) {
  const std::string name = findDataSource(line.scope, line.dsn);
  if (name.empty()) {
    const std::string unreadable = unreadableProfile(line.scope);
    // An unreadable profile is reported as a file error, so that it is not mistaken for a data
    // source that does not exist.
    return complain(unreadable.empty() ? exitNotFound : exitFileError,
                    unreadable.empty() ? std::string("there is no data source '") + line.dsn + "' among the " +
                                             scopeWords(line.systemDsn())
                                       : unreadable);
  }
  useScope(line.scope);
  std::string driver, problem;
  const std::string entry = profileValue(name, "Driver", "ODBC.INI");
  if (entry.empty()) return complain(exitDriverProblem, "the data source '" + name + "' names no driver");
  if (!resolveDriverEntry(entry, &driver, &problem)) return complain(exitDriverProblem, problem);
  // The settings stored in the section, under the table's long keywords; defaults are
  // the driver's own and need no line. Entries of other programs stay behind.
  std::vector<std::pair<std::string, std::string>> settings{{"DRIVER", driver}};
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const std::string value = profileValue(name, setupInfoTable[i].keyword, "ODBC.INI");
    if (!value.empty()) settings.emplace_back(setupInfoTable[i].keyword, value);
  }

  std::string path;
  if (!resolveFileDsnPath(line.fileDsn, odbcFiles(), &path, &problem)) return complain(exitUsage, problem);
  // For a file directly under the root, such as "/sales.dsn", dir is empty; the code below adds
  // the '/' itself and shows "/" in its message.
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string base = path.substr(path.rfind('/') + 1);
  // A temporary file beside the target, ending in ".dsn" so that the installer writes
  // it under this very name; renamed over the target once every entry is in.
  std::string temporary = (dir.empty() ? "" : dir) + "/." + base.substr(0, base.size() - 4) + ".XXXXXX.dsn";
  // mkstemps replaces the XXXXXX in place and creates the file; 4 is the length of the ".dsn"
  // suffix it must leave alone.
  const int fd = mkstemps(temporary.data(), 4);
  if (fd < 0) {
    const std::string why = std::strerror(errno);
    const bool inFileDsnPath = std::strchr(line.fileDsn, '/') == nullptr;
    return complain(exitFileError, "cannot write in " + (dir.empty() ? "/" : dir) + ": " + why +
                                     (inFileDsnPath ? " (the installer's file data source directory, FileDSNPath; "
                                                      "create it or give a path with a '/')"
                                                    : "") +
                                     "; nothing was written");
  }
  struct stat existing;
  const bool replaces = stat(path.c_str(), &existing) == 0;
  // The mode of the file it replaces, else what the umask gives a new file.
  const mode_t mask = umask(0);
  umask(mask);
  (void)fchmod(fd, replaces && S_ISREG(existing.st_mode) ? existing.st_mode & 07777 : 0666 & ~mask);
  close(fd);
  bool written = true;
  // DRIVER is written first. After a failure the && skips the remaining writes, so the installer's
  // errors printed below are those of the call that failed.
  for (const auto& [key, value] : settings)
    written = written && SQLWriteFileDSN(temporary.c_str(), "ODBC", key.c_str(), value.c_str());
  if (!written) {
    unlink(temporary.c_str());
    printInstallerErrors(stderr);
    return complain(exitFileError, "the installer could not write " + path + "; nothing was written");
  }
  // The installer wrote through its own handle, so the file is reopened to flush it. This comes
  // before the rename, so that a crash cannot leave the target's name on data that never reached
  // the disk.
  const int sync = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = sync >= 0 && fsync(sync) == 0;
  if (sync >= 0) close(sync);
  if (!synced || rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, because unlink may change errno.
    const int why = errno;
    unlink(temporary.c_str());
    return complain(exitFileError, "cannot write " + path + ": " + std::strerror(why) + "; nothing was written");
  }
  // The count leaves out the DRIVER entry, which is not a setting.
  std::printf("File data source %s %s from '%s' (driver '%s', %zu settings).\n", printable(path).c_str(),
              replaces ? "replaced" : "written", printable(name).c_str(), printable(driver).c_str(),
              settings.size() - 1);
  return exitDone;
}

int runAddFromFileDsn(const CommandLine& line) {
  std::string path, problem;
  if (!resolveFileDsnPath(line.fromFileDsn, odbcFiles(), &path, &problem)) return complain(exitUsage, problem);
  std::vector<std::pair<std::string, std::string>> entries;
  if (!readFileDsn(path, &entries, &problem)) return complain(exitFileError, problem);
  std::string driver;
  std::vector<std::string> pairs;
  for (const auto& [key, value] : entries) {
    if (strcasecmp(key.c_str(), "DRIVER") == 0) {
      // Windows writes the description in braces.
      driver = value.size() >= 2 && value.front() == '{' && value.back() == '}' ? value.substr(1, value.size() - 2)
                                                                                 : value;
      continue;
    }
    // DRIVER was taken above; DSN, FILEDSN and SAVEFILE are dropped here and never reach the new
    // data source.
    if (isFileDsnKeyword(key)) continue;
    // A setting given on the command line replaces the file's.
    const SetupInfo* row = findSettingRow(key);
    bool given = false;
    for (const char* pair : line.pairs) {
      // Every pair must contain a '=', since the key's length is measured up to it.
      const std::string pairKey(pair, std::strchr(pair, '=') - pair);
      // Keys are compared by table row, not by spelling. A key without a row never counts as
      // given, so it is passed on for runRequest to judge.
      given = given || (row && findSettingRow(pairKey) == row);
    }
    if (!given) pairs.push_back(key + "=" + value);
  }
  if (driver.empty() && !line.driver)
    return complain(exitDriverProblem, path + " names no DRIVER (give --driver to choose one)");
  CommandLine add = line;
  add.fromFileDsn = nullptr;
  // A driver named on the command line wins over the file's. This pointer and those in add.pairs
  // refer to local strings, which live until runRequest returns.
  if (!add.driver) add.driver = driver.c_str();
  add.pairs.clear();
  // Pointers are taken only now that pairs is complete; a later push_back could move the strings
  // and leave them dangling.
  for (const auto& pair : pairs) add.pairs.push_back(pair.c_str());
  for (const char* pair : line.pairs) add.pairs.push_back(pair);
  return runRequest(add);
}
