// add, configure, edit and remove (see commands.h).
//
// Everything that can be judged before the request is judged first, and nothing is
// written when anything is wrong: the name, the settings against the attribute table,
// the length of the attribute list (usage errors), then whether the data source exists
// and which driver it belongs to (refusals). Only then does the tool call the
// installer's SQLConfigDataSource, which hands the request to the driver's setup library.
#include <odbcinst.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "attribute_list.h"
#include "base/dsn_name.h"
#include "base/numeric_cut.h"
#include "commands.h"
#include "data_sources.h"
#include "installer_errors.h"
#include "kqutl16/ram.h"
#include "loaded_record.h"
#include "output.h"
#include "setting_arguments.h"
#include "winui/windows.h"

namespace {

const char* dataSourceWords(const CommandLine& line) {
  return line.systemDsn() ? "System data source" : "Data source";
}

// The section as SetDSNAttributes would write it, in the order the profile store leaves
// it: the entries of the existing section where they stand (Driver and the changed rows
// with their new values, spelled as the table spells them; unchanged rows and the
// entries the table does not write as they are), then what is new: Driver, and the rows with a value, in table
// order. Every row's value is shown after the numeric cut where the row takes it.
void printSectionToWrite(LoadedRecord& loaded, const std::string& driver, const std::string& existing) {
  DSNInfoStruct& record = loaded.record();
  auto rowOf = [&](const std::string& key) -> int {
    for (uint16_t i = 0; i < record.infoCount; ++i)
      if (strcasecmp(record.setupInfo[i].keyword, key.c_str()) == 0) return i;
    return -1;
  };
  // A row that keeps the value it got from the profile is not written: its entry stays
  // as stored.
  std::vector<bool> unchanged(record.infoCount, false);
  for (uint16_t i = 0; i < record.infoCount; ++i)
    unchanged[i] = !existing.empty() && record.storedValues && record.storedValues[i] && record.values[i] &&
                   std::strcmp(record.storedValues[i], record.values[i]) == 0;
  for (uint16_t i = 0; i < record.infoCount; ++i)
    if (record.values[i] && !unchanged[i] && rowTakesNumericCut(record.setupInfo[i]))
      applyNumericCut(record.values[i]);
  std::printf("[%s]\n", printable(existing.empty() ? record.dsnName : existing).c_str());
  std::vector<std::string> shown;  // keys printed so far (the installer reads the first of duplicates)
  auto printEntry = [&](const std::string& key, const std::string& value) {
    for (const auto& done : shown)
      if (strcasecmp(done.c_str(), key.c_str()) == 0) return;
    shown.push_back(key);
    std::printf("%s=%s\n", printable(key).c_str(), printable(value).c_str());
  };
  const std::vector<std::string> keys = existing.empty() ? std::vector<std::string>{} : sectionKeys(existing, "ODBC.INI");
  for (const auto& key : keys) {
    const int row = rowOf(key);
    if (strcasecmp(key.c_str(), "Driver") == 0) {
      printEntry("Driver", driver);
    } else if (row >= 0 && record.values[row] && !unchanged[row]) {
      printEntry(record.setupInfo[row].keyword, record.values[row]);
    } else {
      printEntry(key, profileValue(existing, key.c_str(), "ODBC.INI"));
    }
  }
  printEntry("Driver", driver);
  for (uint16_t i = 0; i < record.infoCount; ++i)
    if (record.values[i]) printEntry(record.setupInfo[i].keyword, record.values[i]);
}

void printSectionToRemove(const std::string& name) {
  std::printf("[%s]\n", printable(name).c_str());
  for (const auto& key : sectionKeys(name, "ODBC.INI"))
    std::printf("%s=%s\n", printable(key).c_str(), printable(profileValue(name, key.c_str(), "ODBC.INI")).c_str());
}

// The name a request left behind: the given one, or after an interactive request in
// which the name was typed or changed, the one data source that is new in the file.
std::string nameAfterwards(const CommandLine& line, const std::string& target,
                           const std::vector<std::string>& before) {
  if (!line.interactive) return target;
  const std::vector<std::string> after = dataSourceNames(line.scope);
  std::vector<std::string> added;
  for (const auto& name : after)
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  bool givenStays = false;
  for (const auto& name : after) givenStays = givenStays || strcasecmp(name.c_str(), line.dsn) == 0;
  if (added.size() == 1 && !givenStays) return added[0];
  return target;
}

}  // namespace

int runRequest(const CommandLine& line) {
  const bool isAdd = line.action == ToolAction::add;
  const bool isRemove = line.action == ToolAction::remove;
  const std::string given = line.dsn;

  // What was typed.
  if (!isRemove && !(line.interactive && given.empty()) &&
      (!dsnNameIsSafe(given.c_str()) || !SQLValidDSN(given.c_str()))) {
    char message[400];
    formatDsnNameError(given.c_str(), message, sizeof message);
    return complain(exitUsage, message);
  }
  std::vector<std::string> pairs;
  std::string problem;
  if (!checkSettingArguments(line.pairs, &pairs, &problem)) return complain(exitUsage, problem);
  {
    size_t size = 0;
    char* list = buildAttributeList(given, pairs, &size);
    if (!list) return complain(exitRefused, "out of memory");
    ramFree(list);
    if (!attributeListFits(size, &problem)) return complain(exitUsage, problem);
  }

  // What the installer knows.
  const std::vector<std::string> namesBefore = dataSourceNames(line.scope);
  const std::string existing = given.empty() ? "" : findDataSource(line.scope, given);
  if (isAdd && !existing.empty() && !line.update)
    return complain(exitRefused, "data source '" + existing + "' exists already among the " +
                                     scopeWords(line.systemDsn()) + " (--update changes it)");
  if (!isAdd && existing.empty()) {
    // Not found in a file that cannot be read is not "does not exist".
    if (const std::string unreadable = unreadableProfile(line.scope); !unreadable.empty())
      return complain(exitRefused, unreadable + "; nothing was changed");
    if (line.ifExists) {
      std::printf("%s '%s' does not exist; nothing was changed.\n", dataSourceWords(line), printable(given).c_str());
      return exitDone;
    }
    return complain(exitRefused, "there is no data source '" + given + "' among the " +
                                     scopeWords(line.systemDsn()) + "; nothing was changed");
  }
  std::string driver;
  if (line.driver) {
    driver = line.driver;
    if (!driverIsRegistered(driver, &problem)) return complain(exitRefused, problem);
  } else {
    const std::string entry = existing.empty() ? "" : profileValue(existing, "Driver", "ODBC.INI");
    if (entry.empty()) {
      driver = defaultDriverDescription;
      if (!driverIsRegistered(driver, &problem)) return complain(exitRefused, problem);
    } else if (!resolveDriverEntry(entry, &driver, &problem)) {
      return complain(exitRefused, problem);
    }
  }

  if (line.dryRun) {
    std::printf("; hyvsetup --dry-run: nothing was written. The %s would %s this section:\n",
                scopeWords(line.systemDsn()), isRemove ? "lose" : "get");
    if (isRemove) {
      printSectionToRemove(existing);
      return exitDone;
    }
    useScope(line.scope);
    LoadedRecord loaded(isAdd ? ODBC_ADD_DSN : ODBC_CONFIG_DSN, driver, given, pairs);
    if (!loaded.ok()) return complain(exitRefused, "the data source's settings could not be read");
    printSectionToWrite(loaded, driver, existing);
    return exitDone;
  }

  size_t size = 0;
  // A configure of another spelling of the name goes to the section as it is stored.
  const std::string target = existing.empty() ? given : existing;
  char* attributes = buildAttributeList(target, pairs, &size);
  if (!attributes) return complain(exitRefused, "out of memory");
  // The desktop window is the layer's own, so the setup library opens the sheet
  // without an owner, on the terminal; a silent request passes no window at all.
  HWND window = line.interactive ? GetDesktopWindow() : nullptr;
  const BOOL done = SQLConfigDataSource(window, configRequest(line), driver.c_str(), attributes);
  ramFree(attributes);
  forgetProfileReads();  // what was read before the request may have changed
  if (!done) {
    const InstallerErrorReport report = printInstallerErrors(stderr);
    if (report.writtenBeforeCancel) return exitCancelledAfterApply;
    if (report.cancelled) return exitCancelled;
    if (report.printed == 0) std::fputs("hyvsetup: the request failed\n", stderr);
    return exitRefused;
  }

  const std::string name = nameAfterwards(line, target, namesBefore);
  const char* verb = isRemove ? "removed" : (isAdd && existing.empty()) ? "added" : isAdd ? "updated" : "configured";
  if (name.empty()) {
    std::printf("%s %s.\n", dataSourceWords(line), verb);
  } else if (!existing.empty() && strcasecmp(name.c_str(), existing.c_str()) != 0) {
    std::printf("%s '%s' renamed to '%s' and %s.\n", dataSourceWords(line), printable(existing).c_str(),
                printable(name).c_str(), verb);
  } else {
    std::printf("%s '%s' %s.\n", dataSourceWords(line), printable(name).c_str(), verb);
  }
  return exitDone;
}
