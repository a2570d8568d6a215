// Reads remembered while requests are planned (see plan_cache.h).
#include "plan_cache.h"

#include "data_sources.h"
#include "driver_libraries.h"
#include "section_plan.h"

// Lists a scope's names once and answers later lookups from that list. The result is the name as
// stored, whatever spelling was asked for, or an empty string when there is none.
std::string PlanCache::findDataSource(Scope scope, const std::string& name) {
  const int at = static_cast<int>(scope);
  // A flag of its own records the listing, so a scope without data sources is not listed again on
  // each lookup.
  if (!listed_[at]) {
    for (const auto& stored : dataSourceNames(scope)) names_[at].emplace(foldedKey(stored), stored);
    listed_[at] = true;
  }
  const auto found = names_[at].find(foldedKey(name));
  return found == names_[at].end() ? "" : found->second;
}

std::string PlanCache::unreadableProfile(Scope scope) {
  const auto found = unreadable_.find(scope);
  if (found != unreadable_.end()) return found->second;
  // The leading :: calls the free function; without it the member would call itself. An empty
  // answer is remembered too, as the lookup tests for the key and not the text.
  return unreadable_[scope] = ::unreadableProfile(scope);
}

bool PlanCache::driverIsRegistered(const std::string& description, std::string* problem) {
  auto found = registered_.find(description);
  if (found == registered_.end()) {
    Answer answer;
    answer.ok = ::driverIsRegistered(description, &answer.text);
    found = registered_.emplace(description, answer).first;
  }
  // Copied on remembered failures as well; on success *problem stays untouched.
  if (!found->second.ok) *problem = found->second.text;
  return found->second.ok;
}

bool PlanCache::resolveDriverEntry(const std::string& entry, std::string* description, std::string* problem) {
  auto found = resolved_.find(entry);
  if (found == resolved_.end()) {
    Answer answer;
    std::string why;
    answer.ok = ::resolveDriverEntry(entry, &answer.text, &why);
    // One text field serves both outcomes: the description on success, the reason on failure. ok
    // decides which output receives it.
    if (!answer.ok) answer.text = why;
    found = resolved_.emplace(entry, answer).first;
  }
  *(found->second.ok ? description : problem) = found->second.text;
  return found->second.ok;
}

std::string PlanCache::setupLibraryProblem(const std::string& description, bool settingsOfThisDriver) {
  // Both arguments form the key, so answers for the same driver with a different flag are kept
  // apart.
  const auto key = std::make_pair(description, settingsOfThisDriver);
  const auto found = setupProblems_.find(key);
  if (found != setupProblems_.end()) return found->second;
  return setupProblems_[key] = ::setupLibraryProblem(description, settingsOfThisDriver);
}

std::string PlanCache::driverLibraryNote(const std::string& description) {
  const auto found = driverNotes_.find(description);
  if (found != driverNotes_.end()) return found->second;
  return driverNotes_[description] = ::driverLibraryNote(description);
}
