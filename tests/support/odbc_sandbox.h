// A private ODBC configuration for one test: a temporary directory with an empty user
// odbc.ini (ODBCINI), and a system folder (ODBCSYSINI) with an odbcinst.ini that
// registers the driver ("HYV ODBC Driver": Driver= the SQLite ODBC driver, Setup= the
// setup library of this build) and an emptied system odbc.ini. The destructor removes
// the test's directory and restores ODBCINI.
//
// The system folder is made once per process and removed at exit: unixODBC caches
// odbcinst.ini per process, and once the file it cached is deleted, every later
// SQLConfigDataSource of the process fails without reading anything.
//
// One sandbox at a time per process; tests using it must not run in parallel threads.
#pragma once

#include <odbcinst.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hyvtest {

// One ini file as read back from disk: sections in file order, entries in order.
struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
  // The value of key (case-insensitive), or null.
  const std::string* find(const std::string& key) const;
};
struct IniFile {
  std::vector<IniSection> sections;
  const IniSection* find(const std::string& name) const;  // case-insensitive
  size_t count(const std::string& name) const;             // sections of this name
};
IniFile readIniFile(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

class OdbcSandbox {
 public:
  OdbcSandbox();
  ~OdbcSandbox();
  OdbcSandbox(const OdbcSandbox&) = delete;
  OdbcSandbox& operator=(const OdbcSandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string userIni() const { return dir_ + "/odbc.ini"; }            // $ODBCINI
  static std::string systemDir();                                      // $ODBCSYSINI
  static std::string systemIni() { return systemDir() + "/odbc.ini"; }
  static std::string odbcinstIni() { return systemDir() + "/odbcinst.ini"; }
  std::string sampleDatabase() const { return dir_ + "/sample.db"; }
  IniFile user() const { return readIniFile(userIni()); }

  static const char* driverName() { return "HYV ODBC Driver"; }

  // Registers a translator in the process-wide odbcinst.ini: a key of
  // [ODBC Translators] and a section of its name whose "Translator" entry is path. It
  // writes through the installer, which keeps its per-process cache right, and stays
  // for the rest of the process (use names of the test's own). Inline, so that only the
  // programs that call it need the installer library.
  static bool registerTranslator(const std::string& name, const std::string& path) {
    systemDir();
    return SQLWritePrivateProfileString("ODBC Translators", name.c_str(), "Installed", "ODBCINST.INI") &&
           SQLWritePrivateProfileString(name.c_str(), "Translator", path.c_str(), "ODBCINST.INI");
  }

 private:
  std::string dir_;
  std::string savedIni_;
  bool hadIni_ = false;
};

// The attribute list "k=v\0k=v\0\0" from pairs (values may hold any byte but NUL).
std::string attributeList(const std::vector<std::string>& elements);

}  // namespace hyvtest
