// doctor --file-dsn PATH: a file data source as the driver manager reads it for
// FILEDSN=: the file's bytes, its [ODBC] section, the driver it names and that driver's
// libraries, the settings against the attribute table, then a connection with FILEDSN=.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "data_sources.h"
#include "doctor.h"
#include "file_dsn.h"
#include "setting_arguments.h"

void checkFileDsn(const OdbcFiles& files, const std::string& path, long timeoutSeconds, DoctorReport* report) {
  (void)files;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    report->add(Severity::error, "file-dsn-missing", "the file data source " + path + " does not exist",
                "give its path, or write one: hyvsetup export NAME --file-dsn " + path)
        .evidence.push_back(path + ": " + std::strerror(errno));
    return;
  }
  const size_t before = report->findings.size();
  lintProfileFile(path, "file data source", "", false, report);
  // A file data source is the user's own file, not a profile: doctor repairs none.
  for (size_t i = before; i < report->findings.size(); ++i) report->findings[i].fix = Fix{};

  std::vector<std::pair<std::string, std::string>> entries;
  std::string problem;
  if (!readFileDsn(path, &entries, &problem)) {
    report->add(Severity::error, "file-dsn-unreadable", problem,
                "a file data source needs an [ODBC] section with DRIVER= and the settings");
    return;
  }
  std::string driver;
  std::vector<std::string> settings;
  for (const auto& [key, value] : entries) {
    if (strcasecmp(key.c_str(), "DRIVER") == 0) {
      driver = value.size() >= 2 && value.front() == '{' && value.back() == '}' ? value.substr(1, value.size() - 2)
                                                                                 : value;
    } else if (!isFileDsnKeyword(key)) {
      settings.push_back(key + "=" + value);
    }
  }
  for (const std::string& setting : settings) {
    std::vector<std::string> checked;
    std::string why;
    if (!checkSettingArguments({setting.c_str()}, &checked, &why)) {
      const std::string key = setting.substr(0, setting.find('='));
      report->add(Severity::warning, "file-dsn-setting", path + ": " + why,
                  "correct or delete the entry; the driver ignores or refuses what it does not know")
          .evidence.push_back(key + "=" + maskedValue(key, setting.substr(setting.find('=') + 1)));
    }
  }
  if (driver.empty()) {
    report->add(Severity::error, "file-dsn-no-driver", path + " names no DRIVER in its [ODBC] section",
                "add DRIVER= and the description of a registered driver");
    return;
  }
  if (driver.find('/') != std::string::npos) {
    // A file data source may come from anywhere: the library it names by path is looked
    // at, but neither loaded nor connected through, as a registered driver's would be.
    checkLibrary(driver, "Driver", true, report, false);
    report->add(Severity::warning, "file-dsn-driver-path",
                path + " names its driver by a library path, which a connection through it loads and runs: " + driver,
                "name a registered driver instead (DRIVER=its description in odbcinst.ini); doctor connects "
                "only through registered drivers");
    return;
  }
  std::string registered;
  checkDriver(driver, "", "", report, &registered);
  if (registered.empty()) return;
  // FILEDSN's value in braces when it holds what would end it.
  const bool braced = path.find_first_of(";{}") != std::string::npos;
  std::string quoted = path;
  if (braced) {
    quoted.clear();
    for (char c : path) quoted += c == '}' ? std::string("}}") : std::string(1, c);
    quoted = "{" + quoted + "}";
  }
  checkConnection("FILEDSN=" + quoted, path, timeoutSeconds, report);
}
