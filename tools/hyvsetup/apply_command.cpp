// apply and export (see commands.h, desired_state.h).
//
// apply plans every data source of the desired state before it writes any (request
// plan: the same checks and the same comparison as add --update and remove), so that
// one bad entry writes nothing and every problem is reported; then it makes the
// requests that change something, in the order given. A request that the installer
// refuses at that point stops the run: the data sources written before it stay (each
// request is a write of its own), and the message says which they are.
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands.h"
#include "data_sources.h"
#include "desired_state.h"
#include "kqutl16/profile_store.h"
#include "output.h"
#include "plan_cache.h"
#include "request_plan.h"
#include "section_plan.h"
#include "setting_arguments.h"

namespace {

constexpr size_t maxStateBytes = 16u << 20;  // far above any real configuration

// The whole of path ("-": standard input); false with *problem set.
bool readInput(const std::string& path, std::string* text, std::string* problem) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!in) {
    *problem = path + " cannot be read: " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    text->append(buffer, got);
    if (text->size() > maxStateBytes) break;
  }
  const bool failed = std::ferror(in) != 0;
  const int why = errno;
  if (in != stdin) std::fclose(in);
  if (failed) *problem = (path == "-" ? std::string("standard input") : path) + " cannot be read: " + std::strerror(why);
  else if (text->size() > maxStateBytes) *problem = path + " is larger than 16 MB";
  return problem->empty();
}

// The key of a data source among the entries: its scope and its name without regard
// to ASCII case, as the installer finds sections.
std::string scopeKey(Scope scope, const std::string& name) {
  return std::to_string(static_cast<int>(scope)) + foldedKey(name);
}

const char* scopeTitle(Scope scope) { return scope == Scope::system ? "System data source" : "Data source"; }

// The line that one desired data source would be: add --update with its settings, or a
// remove; the strings it points to live in *pairs.
CommandLine requestLine(const DesiredDataSource& entry, std::vector<std::string>* pairs) {
  CommandLine line;
  line.scope = entry.scope;
  line.dsn = entry.name.c_str();
  if (!entry.present) {
    line.action = ToolAction::remove;
    line.ifExists = true;
    return line;
  }
  line.action = ToolAction::add;
  line.update = true;
  if (!entry.driver.empty()) line.driver = entry.driver.c_str();
  for (const auto& [key, value] : entry.settings) pairs->push_back(key + "=" + value);
  for (const auto& pair : *pairs) line.pairs.push_back(pair.c_str());
  return line;
}

}  // namespace

int runApply(const CommandLine& line) {
  std::string text, problem;
  if (!readInput(line.dsn, &text, &problem)) return complain(exitFileError, problem);
  std::vector<DesiredDataSource> entries;
  std::vector<std::string> problems;
  if (!parseDesiredState(text, line.scope, &entries, &problems)) {
    for (const auto& p : problems) complain(exitUsage, p + "; nothing was written");
    return exitUsage;
  }

  // Plan every entry; report every problem; write nothing while any is left.
  // One cache for every plan: each scope's names are listed once and each driver's
  // libraries loaded once, so that planning grows with the number of entries, not its
  // square. Nothing is written while it lives.
  std::vector<RequestPlan> plans(entries.size());
  PlanCache cache;
  std::unordered_map<std::string, size_t> firstPlace;  // scope and folded name -> entry index
  int status = exitDone;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DesiredDataSource& entry = entries[i];
    const auto [first, isNew] = firstPlace.emplace(scopeKey(entry.scope, entry.name), i);
    if (!isNew)
      status = complain(exitUsage, entry.place + ": '" + entry.name + "' is given twice (also at " +
                                       entries[first->second].place + "); nothing was written");
    std::string driver = entry.driver;
    if (!driver.empty()) {
      // The entry may name the driver by description or, as a Driver entry may, by its library.
      if (!cache.resolveDriverEntry(entry.driver, &driver, &problem)) {
        status = complain(exitDriverProblem, entry.place + " '" + entry.name + "': " + problem + "; nothing was written");
        continue;
      }
    }
    DesiredDataSource resolved = entry;
    resolved.driver = driver;
    std::vector<std::string> pairs;
    const CommandLine request = requestLine(resolved, &pairs);
    if (!entry.present && cache.findDataSource(entry.scope, entry.name).empty() &&
        cache.unreadableProfile(entry.scope).empty()) {
      // Absent and not there: done (whatever the other scope holds).
      plans[i].action = ToolAction::remove;
      plans[i].scope = entry.scope;
      plans[i].given = plans[i].target = entry.name;
      plans[i].unchanged = true;
      useScope(entry.scope);
      char file[4096];
      if (profileStoreWritePath(file, sizeof file) == ProfileStatus::ok) plans[i].file = file;
      continue;
    }
    const Refusal refusal = planRequest(request, &plans[i], cache);
    if (refusal.status != 0)
      status = complain(refusal.status, entry.place + " '" + printable(entry.name) + "': " + refusal.message +
                                            (refusal.message.find("nothing was") == std::string::npos
                                                 ? "; nothing was written"
                                                 : ""));
  }
  if (status != exitDone) return status;

  // Make the changes (unless --check), in order.
  bool changed = false;
  std::vector<std::string> done;
  for (size_t i = 0; i < plans.size(); ++i) {
    RequestPlan& plan = plans[i];
    for (const auto& note : plan.notes) std::fprintf(stderr, "hyvsetup: note: %s\n", printable(note).c_str());
    if (plan.unchanged) continue;
    changed = true;
    if (line.check) continue;
    std::string nameAfter;
    const int result = carryOutRequest(plan, &nameAfter);
    if (result != exitDone) {
      if (!done.empty()) noteWrittenBeforeFailure();
      complain(result, entries[i].place + " '" + printable(entries[i].name) + "' failed" +
                           (done.empty() ? "; nothing was written" : "; written before it: " + joinNames(done)));
      return result;
    }
    done.push_back(plan.target);
  }

  if (line.json) {
    std::string json = std::string("{\"changed\": ") + (changed ? "true" : "false") +
                       ", \"check\": " + (line.check ? "true" : "false") + ",\n \"data_sources\": [";
    for (size_t i = 0; i < plans.size(); ++i) json += std::string(i ? ",\n  " : "\n  ") + requestJson(plans[i], line.diff, line.check);
    std::printf("%s]}\n", json.c_str());
    noteJsonResult();
    return exitDone;
  }
  for (const auto& plan : plans) {
    const std::string name = plan.target.empty() ? plan.given : plan.target;
    if (line.diff && !plan.unchanged)
      std::fputs(sectionDiff(plan.file, name, plan.before, plan.beforePresent, plan.after, plan.afterPresent).c_str(),
                 stdout);
    const char* action = plan.actionWord();
    if (plan.unchanged && plan.action == ToolAction::remove) action = "absent, unchanged";
    std::printf("%s '%s': %s%s.\n", scopeTitle(plan.scope), printable(name).c_str(),
                line.check && !plan.unchanged ? "would be " : "", action);
  }
  if (line.check) std::printf("Checked only: nothing was written.\n");
  return exitDone;
}

int runExport(const CommandLine& line) {
  struct Exported {
    std::string name;
    bool system;
    std::string driver;
    SectionEntries settings;
  };
  std::vector<Exported> exported;
  int status = exitDone;
  std::vector<bool> found(line.names.size(), false);
  for (Scope scope : {Scope::user, Scope::system}) {
    if (line.scopeGiven && line.scope != Scope::all && line.scope != scope) continue;
    if (const std::string unreadable = unreadableProfile(scope); !unreadable.empty())
      status = complain(exitFileError, unreadable);
    for (const auto& name : dataSourceNames(scope)) {
      bool wanted = line.names.empty();
      for (size_t i = 0; i < line.names.size(); ++i)
        if (strcasecmp(line.names[i], name.c_str()) == 0) wanted = found[i] = true;
      if (!wanted) continue;
      useScope(scope);
      Exported e{name, scope == Scope::system, "", {}};
      for (const auto& [key, value] : storedSection(name)) {
        if (strcasecmp(key.c_str(), "Driver") == 0) {
          e.driver = value;
          continue;
        }
        // The rows of the attribute table: entries of other programs are not this
        // driver's settings. An empty value is exported where the row takes one.
        const SetupInfo* row = findSettingRow(key);
        if (!row) continue;
        if (value.empty() && row->controlType != ctlEdit) continue;
        e.settings.emplace_back(row->keyword, value);
      }
      exported.push_back(std::move(e));
    }
  }
  for (size_t i = 0; i < line.names.size(); ++i)
    if (!found[i]) status = complain(exitNotFound, std::string("there is no data source '") + line.names[i] + "'");
  if (status != exitDone) return status;

  if (line.json) {
    std::string json = "{\"data_sources\": [";
    for (size_t i = 0; i < exported.size(); ++i) {
      const Exported& e = exported[i];
      json += std::string(i ? ",\n  " : "\n  ") + "{\"name\": " + jsonString(e.name) + ", \"scope\": " +
              jsonString(scopeName(e.system)) + ", \"driver\": " + jsonString(e.driver) +
              ", \"state\": \"present\",\n   \"settings\": {";
      for (size_t j = 0; j < e.settings.size(); ++j)
        json += (j ? ", " : "") + jsonString(e.settings[j].first) + ": " + jsonString(e.settings[j].second);
      json += "}}";
    }
    std::printf("%s]}\n", json.c_str());
    noteJsonResult();
    return exitDone;
  }
  for (const auto& e : exported) {
    SectionEntries entries{{"Driver", e.driver}};
    entries.insert(entries.end(), e.settings.begin(), e.settings.end());
    std::printf("%s\n%s\n", sectionHeader("export: the", e.system, "hold").c_str(), sectionText(e.name, entries).c_str());
  }
  return exitDone;
}
