// What planning a request reads that stays the same from one request to the next while
// nothing is written: the names of each scope's data sources (looked up without regard
// to case, as the installer finds sections) and each driver's checks (its registration,
// its entry's libraries, which are loaded to be judged). One request plans with a cache
// of its own; apply plans every entry of a desired state with one, so that a state of
// thousands of data sources lists each file's names once and loads each driver's
// libraries once instead of once per entry.
//
// The cache does not follow changes of the files: it lives only while requests are
// planned, and is dropped before anything is written. Owned by its caller; main thread
// only (the functions it calls set the installer's process-wide mode).
#pragma once
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "command_line.h"

class PlanCache {
 public:
  // findDataSource (data_sources.h), from one listing of the scope's names.
  std::string findDataSource(Scope scope, const std::string& name);
  // unreadableProfile (data_sources.h), asked once per scope.
  std::string unreadableProfile(Scope scope);
  // driverIsRegistered and resolveDriverEntry (data_sources.h), remembered per argument.
  bool driverIsRegistered(const std::string& description, std::string* problem);
  bool resolveDriverEntry(const std::string& entry, std::string* description, std::string* problem);
  // setupLibraryProblem and driverLibraryNote (driver_libraries.h), remembered per argument.
  std::string setupLibraryProblem(const std::string& description, bool settingsOfThisDriver);
  std::string driverLibraryNote(const std::string& description);

 private:
  struct Answer {
    bool ok = false;
    std::string text;  // the description, or the problem
  };
  // By scope: the lower-case name -> the first stored spelling.
  std::unordered_map<std::string, std::string> names_[3];
  bool listed_[3] = {false, false, false};
  std::map<Scope, std::string> unreadable_;
  std::map<std::string, Answer> registered_, resolved_;
  std::map<std::pair<std::string, bool>, std::string> setupProblems_;
  std::map<std::string, std::string> driverNotes_;
};
