/*
 * Gives a test ODBC configuration files of its own, so that it neither reads nor changes those of
 * the machine. A sandbox points ODBCINI at a fresh directory and puts the old value back when
 * destroyed, while the driver registration behind ODBCSYSINI is made once and shared by the whole
 * process. The environment is process-wide, so sandboxes that overlap must be destroyed in reverse
 * order. The reading helpers parse the files independently of the installer, so tests can check
 * what was really written.
 */
#include "odbc_sandbox.h"

#include <dirent.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

// Pulls the installer-under-test check into every test binary that uses the sandbox.
const void* hyvInstallerUnderTestCheck();
[[maybe_unused]] static const void* const installerUnderTestCheck = hyvInstallerUnderTestCheck();

namespace hyvtest {

// Case does not matter and the first match wins. The pointer leads into this section's entries and
// is null when the key is absent.
const std::string* IniSection::find(const std::string& key) const {
  for (const auto& [k, v] : entries)
    if (strcasecmp(k.c_str(), key.c_str()) == 0) return &v;
  return nullptr;
}

const IniSection* IniFile::find(const std::string& name) const {
  for (const auto& s : sections)
    if (strcasecmp(s.name.c_str(), name.c_str()) == 0) return &s;
  return nullptr;
}

// find() stops at the first section of a name, so duplicates show only here.
size_t IniFile::count(const std::string& name) const {
  size_t n = 0;
  for (const auto& s : sections)
    if (strcasecmp(s.name.c_str(), name.c_str()) == 0) ++n;
  return n;
}

// Carriage return counts as blank, so files with CRLF line ends read the same as others.
static std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

IniFile readIniFile(const std::string& path) {
  IniFile ini;
  std::istringstream in(readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // Without a closing bracket the rest of the line is the name.
      ini.sections.push_back({t.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
      continue;
    }
    // Entries before the first section header belong nowhere and are dropped.
    if (ini.sections.empty()) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      ini.sections.back().entries.emplace_back(t, "");
    } else {
      // Only the first equals sign splits, so "a = b=c" gives key a and value b=c.
      ini.sections.back().entries.emplace_back(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
    }
  }
  return ini;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

static void removeTree(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      std::string child = path + "/" + n;
      struct stat st;
      // lstat does not follow links, so a link to a directory is unlinked and its target left
      // alone.
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removeTree(child);
      else unlink(child.c_str());
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

std::string OdbcSandbox::systemDir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/hyvtest-sys.XXXXXX";
    const char* made = mkdtemp(tmpl);
    std::string path = made ? made : "/tmp";
    writeFile(path + "/odbcinst.ini", std::string("[") + driverName() + "]\n" +
                                          "Description=HYV ODBC driver (test)\n"
                                          "Driver=" HYV_SQLITE_ODBC_DRIVER "\n"
                                          "Setup=" HYV_SETUP_LIBRARY "\n");
    setenv("ODBCSYSINI", path.c_str(), 1);
    // A handler for atexit cannot capture, so the path is kept in a static. It is constructed
    // before the handler is registered and therefore still alive when that runs.
    static std::string removeAtExit;
    removeAtExit = path;
    atexit([] {
      // When mkdtemp failed the path is plain /tmp, which this prefix check keeps from being
      // deleted.
      if (removeAtExit.rfind("/tmp/hyvtest-sys.", 0) == 0) removeTree(removeAtExit);
    });
    return path;
  }();
  return dir;
}

OdbcSandbox::OdbcSandbox() {
  char tmpl[] = "/tmp/hyvtest.XXXXXX";
  const char* made = mkdtemp(tmpl);
  dir_ = made ? made : "/tmp";
  writeFile(systemIni(), "");
  writeFile(userIni(), "");
  setenv("ODBCSYSINI", systemDir().c_str(), 1);
  // The old value is copied before setenv can invalidate the pointer.
  if (const char* v = getenv("ODBCINI")) { hadIni_ = true; savedIni_ = v; }
  setenv("ODBCINI", userIni().c_str(), 1);
}

OdbcSandbox::~OdbcSandbox() {
  // An unset variable is unset again, as an empty one would not be the same.
  if (hadIni_) setenv("ODBCINI", savedIni_.c_str(), 1); else unsetenv("ODBCINI");
  if (dir_.rfind("/tmp/hyvtest.", 0) == 0) removeTree(dir_);
}

// Each element ends in a null and one more ends the list: DSN=a becomes DSN=a, null, null. An
// empty list still gets two nulls.
std::string attributeList(const std::vector<std::string>& elements) {
  std::string out;
  for (const auto& e : elements) {
    out += e;
    out.push_back('\0');
  }
  out.push_back('\0');
  if (elements.empty()) out.push_back('\0');
  return out;
}

}  // namespace hyvtest
