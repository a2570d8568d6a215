// Judging a request before it is made (see request_plan.h).
#include "request_plan.h"

#include <odbcinst.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "attribute_list.h"
#include "commands.h"
#include "data_sources.h"
#include "driver_libraries.h"
#include "hyvsetup/data_source_name.h"
#include "hyvsetup/request_result.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "loaded_record.h"
#include "output.h"
#include "setting_arguments.h"
#include "winui/windows.h"

namespace {

Refusal refuse(int status, std::string message) { return Refusal{status, std::move(message)}; }

Scope otherScope(Scope scope) { return scope == Scope::system ? Scope::user : Scope::system; }

// The name's problem as a usage error, or "": the rules of a name, valid UTF-8, and
// none of the installer's own sections.
std::string nameProblem(const std::string& name) {
  char message[400];
  if (!isValidUtf8(name)) return "the data source name '" + printable(name) + "' is not valid UTF-8";
  if (hyvCheckDataSourceName(name.c_str(), message, sizeof message) != hyvNameAccepted) return message;
  if (!SQLValidDSN(name.c_str())) {
    hyvDescribeDataSourceName(name.c_str(), message, sizeof message);
    return message;
  }
  return "";
}

// Why the profile of scope cannot be written by this user (its folder must be writable
// too: the lock file and the new file are made there), or "".
std::string writeAccessProblem(Scope scope, const std::string& file) {
  if (file.empty()) return "";
  const std::string folder = file.substr(0, file.rfind('/') == std::string::npos ? 0 : file.rfind('/'));
  const bool fileDenied = access(file.c_str(), W_OK) != 0 && errno != ENOENT;
  const int fileError = errno;
  const bool folderDenied = !fileDenied && !folder.empty() && access(folder.c_str(), W_OK) != 0;
  if (!fileDenied && !folderDenied) return "";
  const int why = fileDenied ? fileError : errno;
  if (why != EACCES && why != EPERM && why != EROFS) return "";
  const std::string what = fileDenied ? file : "the folder of " + file;
  const std::string reason = what + " cannot be written by this user (" + std::strerror(why) + ")";
  if (scope == Scope::system) return "system data sources need root (sudo): " + reason + "; nothing was changed";
  return reason + "; nothing was changed";
}

std::string writeFileOf(Scope scope) {
  useScope(scope);
  char path[4096];
  return profileStoreWritePath(path, sizeof path) == ProfileStatus::ok ? path : "";
}

}  // namespace

const char* RequestPlan::actionWord() const {
  if (unchanged) return "unchanged";
  if (interactive) return action == ToolAction::add ? "added" : "configured";
  if (action == ToolAction::remove) return "removed";
  return beforePresent ? "changed" : "added";
}

Refusal planRequest(const CommandLine& line, RequestPlan* plan) {
  PlanCache cache;
  return planRequest(line, plan, cache);
}

Refusal planRequest(const CommandLine& line, RequestPlan* plan, PlanCache& cache) {
  *plan = RequestPlan{};
  plan->action = line.action;
  plan->scope = line.scope;
  plan->interactive = line.interactive;
  plan->gui = line.gui;
  plan->given = line.dsn;
  const bool isAdd = line.action == ToolAction::add;
  const bool isRemove = line.action == ToolAction::remove;
  const std::string& given = plan->given;

  // What was typed. A remove takes any stored name, but never an installer's section.
  if (isRemove && hyvCheckDataSourceName(given.c_str(), nullptr, 0) == hyvNameReserved)
    return refuse(exitUsage, nameProblem(given));
  if (!isRemove && !(line.interactive && given.empty())) {
    if (std::string problem = nameProblem(given); !problem.empty()) return refuse(exitUsage, problem);
  }
  std::string problem;
  if (!checkSettingArguments(line.pairs, &plan->pairs, &problem)) return refuse(exitUsage, problem);
  {
    size_t size = 0;
    char* list = buildAttributeList(given, plan->pairs, &size);
    if (!list) return refuse(exitFailed, "out of memory");
    ramFree(list);
    if (!attributeListFits(size, &problem)) return refuse(exitUsage, problem);
  }

  // What the installer knows, here and in the other scope.
  const std::string elsewhere = given.empty() ? "" : cache.findDataSource(otherScope(line.scope), given);
  plan->existing = given.empty() ? "" : cache.findDataSource(line.scope, given);
  const std::string& existing = plan->existing;
  const std::string here = scopeWords(line.systemDsn());
  const std::string there = scopeWords(!line.systemDsn());
  if (isAdd && !existing.empty() && !line.update)
    return refuse(exitExists, "data source '" + existing + "' exists already among the " + here +
                                  " (--update changes it)");
  if (isAdd && existing.empty() && !elsewhere.empty())
    plan->notes.push_back("the " + there + " have a data source '" + elsewhere + "' too; this one hides it" +
                          (line.systemDsn() ? " from users that have none of their own" : " from this user"));
  if (!isAdd && existing.empty()) {
    // Not found in a file that cannot be read is not "does not exist".
    if (const std::string unreadable = cache.unreadableProfile(line.scope); !unreadable.empty())
      return refuse(exitFileError, unreadable + "; nothing was changed");
    if (!elsewhere.empty())
      return refuse(exitNotFound, "there is no data source '" + given + "' among the " + here + ", but the " + there +
                                      " have '" + elsewhere + "' (" + (line.systemDsn() ? "without --system" : "--system") +
                                      " works on it); nothing was changed");
    if (line.ifExists) {
      plan->unchanged = true;
      plan->file = writeFileOf(line.scope);
      return {};
    }
    return refuse(exitNotFound, "there is no data source '" + given + "' among the " + here + "; nothing was changed");
  }

  // The driver, its entry and its setup library.
  if (line.driver) {
    plan->driver = line.driver;
    if (!cache.driverIsRegistered(plan->driver, &problem)) return refuse(exitDriverProblem, problem);
  } else {
    useScope(line.scope);
    const std::string entry = existing.empty() ? "" : profileValue(existing, "Driver", "ODBC.INI");
    if (entry.empty()) {
      plan->driver = defaultDriverDescription;
      if (!cache.driverIsRegistered(plan->driver, &problem)) return refuse(exitDriverProblem, problem);
    } else if (!cache.resolveDriverEntry(entry, &plan->driver, &problem)) {
      return refuse(exitDriverProblem, problem);
    }
  }
  if (std::string why = cache.setupLibraryProblem(plan->driver, !isRemove); !why.empty())
    return refuse(exitDriverProblem, why + "; nothing was changed");
  if (isAdd && existing.empty())
    if (std::string note = cache.driverLibraryNote(plan->driver); !note.empty()) plan->notes.push_back(note.substr(6));

  // The section now and as the write would leave it.
  plan->file = writeFileOf(line.scope);
  plan->target = existing.empty() ? given : existing;
  plan->before = storedSection(existing);
  plan->beforePresent = !existing.empty();
  if (isRemove) {
    plan->afterPresent = false;
  } else if (!line.interactive) {
    useScope(line.scope);
    LoadedRecord loaded(isAdd ? ODBC_ADD_DSN : ODBC_CONFIG_DSN, given, plan->pairs, &plan->before);
    if (!loaded.ok()) return refuse(exitFailed, "the data source's settings could not be read");
    plan->after = plannedSection(loaded, plan->driver, plan->before);
    plan->afterPresent = true;
    plan->unchanged = plan->beforePresent && sameSection(plan->before, plan->after);
  }
  return {};
}

int carryOutRequest(const RequestPlan& plan, std::string* nameAfter) {
  *nameAfter = plan.target;
  // A silent write that cannot succeed is refused here with its reason; the sheet opens
  // all the same for a user who may only read (it says so and saves nothing).
  if (!plan.interactive)
    if (std::string why = writeAccessProblem(plan.scope, plan.file); !why.empty()) return complain(exitFileError, why);
  const std::vector<std::string> namesBefore = plan.interactive ? dataSourceNames(plan.scope) : std::vector<std::string>{};
  size_t size = 0;
  char* attributes = buildAttributeList(plan.target, plan.pairs, &size);
  if (!attributes) return complain(exitFailed, "out of memory");
  CommandLine request;
  request.action = plan.action;
  request.scope = plan.scope;
  // The desktop window is the layer's own, so the setup library opens the sheet
  // without an owner, on the terminal; a silent request passes no window at all.
  HWND window = plan.interactive ? GetDesktopWindow() : nullptr;
  // --gui asks the dialog manager for the desktop window, as HYV_SETUP_DISPLAY=gui does.
  if (plan.gui) setenv("HYV_SETUP_DISPLAY", "gui", 1);
  // What was read before the request may change, and the library reads the file itself:
  // the tool's copy is dropped first, so that the two are never held at once.
  forgetProfileReads();
  HyvRequestResult before{};
  hyvLastRequestResult(&before);
  const BOOL done = SQLConfigDataSource(window, configRequest(request), plan.driver.c_str(), attributes);
  ramFree(attributes);
  if (!done) {
    // The setup library's own account of the request, where it made it (the installer
    // may have refused before ConfigDSN was reached).
    HyvRequestResult after{};
    hyvLastRequestResult(&after);
    const InstallerErrorReport report =
        printInstallerErrors(stderr, after.number != before.number ? after.outcome : hyvRequestNone);
    if (report.printed == 0) return complain(exitRefused, "the request failed");
    return report.status;
  }
  if (plan.interactive) {
    // The name the sheet left: after a request in which the name was typed or changed,
    // the one data source that is new in the file.
    // A hash of the names before keeps this linear in the file (the sheet's OK on a
    // profile of tens of thousands of data sources).
    const std::vector<std::string> after = dataSourceNames(plan.scope);
    const std::unordered_set<std::string_view> known(namesBefore.begin(), namesBefore.end());
    std::vector<std::string> added;
    for (const auto& name : after)
      if (!known.count(name)) added.push_back(name);
    bool givenStays = false;
    for (const auto& name : after) givenStays = givenStays || strcasecmp(name.c_str(), plan.given.c_str()) == 0;
    if (added.size() == 1 && !givenStays) *nameAfter = added[0];
  }
  return exitDone;
}

void readSheetOutcome(RequestPlan* plan, const std::string& nameAfter) {
  const std::string stored = nameAfter.empty() ? "" : findDataSource(plan->scope, nameAfter);
  useScope(plan->scope);
  plan->target = stored.empty() ? nameAfter : stored;
  plan->after = storedSection(stored);
  plan->afterPresent = !stored.empty();
  plan->unchanged = plan->beforePresent && plan->afterPresent && stored == plan->existing && plan->before == plan->after;
}

std::string requestJson(const RequestPlan& plan, bool withDiff, bool dryRun) {
  const std::string name = plan.target.empty() ? plan.given : plan.target;
  std::string json = std::string("{\"changed\": ") + (plan.unchanged ? "false" : "true") +
                     ", \"action\": " + jsonString(plan.actionWord()) + ", \"name\": " + jsonString(name) +
                     ", \"scope\": " + jsonString(scopeName(plan.scope == Scope::system)) +
                     ", \"file\": " + jsonString(plan.file) + ",\n \"before\": " +
                     sectionJson(plan.before, plan.beforePresent) + ",\n \"after\": " +
                     sectionJson(plan.unchanged ? plan.before : plan.after,
                                 plan.unchanged ? plan.beforePresent : plan.afterPresent);
  if (dryRun) json += ", \"dry_run\": true";
  if (withDiff)
    json += ",\n \"diff\": " + jsonString(plan.unchanged ? "" : sectionDiff(plan.file, name, plan.before, plan.beforePresent,
                                                                              plan.after, plan.afterPresent));
  return json + "}";
}
