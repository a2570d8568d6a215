// One add, configure, edit or remove judged before it is made: everything that can be
// checked without writing is checked (the name, the settings against the attribute
// table, the attribute list's length, whether the data source exists here or in the
// other scope, its driver and the driver's libraries, write access to the profile), and
// the section is computed as the write would leave it and compared with what is stored,
// so that a request that changes nothing writes nothing.
//
// Used by the write commands one request at a time and by apply for many (all planned
// before any is carried out). A plan borrows nothing: it owns copies of what it needs.
// Main thread only (the installer's mode and error list are process-wide).
#pragma once
#include <string>
#include <vector>

#include "command_line.h"
#include "installer_errors.h"
#include "plan_cache.h"
#include "section_plan.h"

struct RequestPlan {
  ToolAction action = ToolAction::add;
  Scope scope = Scope::user;
  bool interactive = false;
  bool gui = false;  // --gui: the sheet as a desktop window
  std::string given;     // the name as given ("" for an add whose name is typed on the sheet)
  std::string existing;  // the stored spelling of the name; "" when there is none
  std::string target;    // the section the request goes to
  std::string driver;    // the driver's description
  std::string file;      // the profile the request writes (its real path)
  std::vector<std::string> pairs;  // checked KEY=VALUE pairs, values in their canonical form
  SectionEntries before, after;    // the section now and afterwards
  bool beforePresent = false, afterPresent = false;
  bool unchanged = false;  // nothing to write (same section, or --if-exists on a missing one)
  std::vector<std::string> notes;  // printed on stderr as "hyvsetup: note: ..."

  // "added", "changed", "removed" or "unchanged" (for a change on the sheet: "added" or
  // "configured").
  const char* actionWord() const;
};

struct Refusal {
  int status = 0;       // 0: the request may go ahead; else an exit status (commands.h)
  std::string message;  // one line, without "hyvsetup: "
};

// Judges line (an add, configure, edit or remove; a remove's pairs are empty). The
// names of the data sources and the drivers' checks are read through cache, which may
// serve many plans while nothing is written; the first form uses a cache of its own.
Refusal planRequest(const CommandLine& line, RequestPlan* plan);
Refusal planRequest(const CommandLine& line, RequestPlan* plan, PlanCache& cache);

// Makes a planned request through SQLConfigDataSource (the installer's errors are
// printed). Returns the exit status; *renamedTo receives the name the data source has
// afterwards (an interactive request may rename it).
int carryOutRequest(const RequestPlan& plan, std::string* nameAfter);

// After a request made on the sheet (plan->interactive), which decides itself what it
// writes: the section as the sheet left it under nameAfter, and whether it differs from
// the one before (entries compared as stored), so that the result says what happened.
void readSheetOutcome(RequestPlan* plan, const std::string& nameAfter);

// The request's result as one JSON object (see the manual page).
std::string requestJson(const RequestPlan& plan, bool withDiff, bool dryRun);
