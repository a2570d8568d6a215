// add, configure, edit and remove (see commands.h).
//
// Everything that can be judged before the request is judged first (request_plan.h),
// and nothing is written when anything is wrong or when the section would stay as it
// is. Only then does the tool call the installer's SQLConfigDataSource, which hands the
// request to the driver's setup library.
#include <strings.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "data_sources.h"
#include "output.h"
#include "request_plan.h"
#include "section_plan.h"

namespace {

const char* dataSourceWords(const RequestPlan& plan) {
  return plan.scope == Scope::system ? "System data source" : "Data source";
}

// The human line of a request that was made (or needed nothing).
void printDone(const RequestPlan& plan, const std::string& name) {
  const bool isAdd = plan.action == ToolAction::add;
  const char* verb = plan.action == ToolAction::remove ? "removed"
                     : isAdd && plan.existing.empty() ? "added"
                     : isAdd                          ? "updated"
                                                      : "configured";
  const char* what = dataSourceWords(plan);
  if (plan.unchanged && !plan.beforePresent) {
    std::printf("%s '%s' does not exist; nothing was changed.\n", what, printable(plan.given).c_str());
  } else if (plan.unchanged) {
    std::printf("%s '%s' unchanged; nothing was written.\n", what, printable(plan.existing).c_str());
  } else if (name.empty()) {
    std::printf("%s %s.\n", what, verb);
  } else if (!plan.existing.empty() && strcasecmp(name.c_str(), plan.existing.c_str()) != 0) {
    std::printf("%s '%s' renamed to '%s' and %s.\n", what, printable(plan.existing).c_str(), printable(name).c_str(),
                verb);
  } else {
    std::printf("%s '%s' %s.\n", what, printable(name).c_str(), verb);
  }
}

void printDryRun(const RequestPlan& plan) {
  const bool system = plan.scope == Scope::system;
  if (plan.unchanged && !plan.beforePresent) {
    std::printf("; hyvsetup --dry-run: nothing would change (there is no such data source).\n");
    return;
  }
  const bool removing = plan.action == ToolAction::remove;
  const char* verb = removing ? "would lose" : plan.unchanged ? "would keep, unchanged," : "would get";
  std::printf("%s\n", sectionHeader("--dry-run: nothing was written. The", system, verb).c_str());
  std::fputs(sectionText(plan.target, removing || plan.unchanged ? plan.before : plan.after).c_str(), stdout);
}

}  // namespace

int runRequest(const CommandLine& line) {
  // A silent request is about one data source: only its section is read (in pieces; the
  // file is never held whole here). The sheet's requests read the names of all.
  if (!line.interactive) focusProfileReads(line.dsn);
  RequestPlan plan;
  const Refusal refusal = planRequest(line, &plan);
  if (refusal.status != 0) return complain(refusal.status, refusal.message);
  for (const auto& note : plan.notes) std::fprintf(stderr, "hyvsetup: note: %s\n", printable(note).c_str());
  const std::string name = plan.target.empty() ? plan.given : plan.target;
  const std::string diff =
      line.diff && !plan.unchanged
          ? sectionDiff(plan.file, name, plan.before, plan.beforePresent, plan.after, plan.afterPresent)
          : "";

  if (line.dryRun) {
    if (line.json) {
      std::printf("%s\n", requestJson(plan, line.diff, true).c_str());
      noteJsonResult();
    } else if (line.diff) {
      std::fputs(diff.c_str(), stdout);
    } else {
      printDryRun(plan);
    }
    return exitDone;
  }

  std::string nameAfter = name;
  if (!plan.unchanged) {
    const int status = carryOutRequest(plan, &nameAfter);
    if (status != exitDone) return status;
    if (plan.interactive && line.json) readSheetOutcome(&plan, nameAfter);
  }
  if (line.json) {
    std::printf("%s\n", requestJson(plan, line.diff, false).c_str());
    noteJsonResult();
    return exitDone;
  }
  std::fputs(diff.c_str(), stdout);
  printDone(plan, nameAfter);
  return exitDone;
}
