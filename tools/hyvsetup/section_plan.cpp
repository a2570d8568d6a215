// Sections as entries, compared and shown (see section_plan.h).
#include "section_plan.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data_sources.h"
#include "hyvsetup/setting_table.h"
#include "hyvsetup/setup_info.h"
#include "output.h"

namespace {

bool containsCi(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t at = 0; at + n <= text.size(); ++at)
    if (strncasecmp(text.c_str() + at, word, n) == 0) return true;
  return false;
}

std::string shownValue(const std::string& key, const std::string& value) {
  return isSecretKey(key) && !value.empty() ? "********" : value;
}

// The lines of a section as the diff compares them.
std::vector<std::string> sectionLines(const std::string& name, const SectionEntries& entries, bool present) {
  std::vector<std::string> lines;
  if (!present) return lines;
  lines.push_back("[" + printable(name) + "]");
  for (const auto& [key, value] : entries) lines.push_back(printable(key) + "=" + printable(shownValue(key, value)));
  return lines;
}

// The default of the attribute table's row of folded key ("" for a row without one),
// or null when key is no row's.
const char* rowDefault(const std::string& folded) {
  static const std::unordered_map<std::string, const char*> defaults = [] {
    std::unordered_map<std::string, const char*> rows;
    for (uint16_t i = 0; i < setupInfoCount; ++i)
      rows.emplace(foldedKey(setupInfoTable[i].keyword),
                   setupInfoTable[i].defaultValue ? setupInfoTable[i].defaultValue : "");
    return rows;
  }();
  const auto found = defaults.find(folded);
  return found == defaults.end() ? nullptr : found->second;
}

}  // namespace

std::string foldedKey(const std::string& key) {
  std::string folded = key;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

SectionEntries storedSection(const std::string& name) {
  SectionEntries entries;
  if (name.empty()) return entries;
  std::unordered_set<std::string> seen;
  for (const auto& key : sectionKeys(name, "ODBC.INI"))
    if (seen.insert(foldedKey(key)).second) entries.emplace_back(key, profileValue(name, key.c_str(), "ODBC.INI"));
  return entries;
}

SectionEntries plannedSection(LoadedRecord& loaded, const std::string& driver, const SectionEntries& stored) {
  HyvLoadedDataSource& record = loaded.rows();
  auto rowOf = [&](const std::string& key) -> int {
    for (uint16_t i = 0; i < record.rowCount; ++i)
      if (strcasecmp(setupInfoTable[i].keyword, key.c_str()) == 0) return i;
    return -1;
  };
  // A row that keeps the value it got from the profile is not written: its entry stays
  // as stored.
  std::vector<bool> unchanged(record.rowCount, false);
  for (uint16_t i = 0; i < record.rowCount; ++i)
    unchanged[i] = !stored.empty() && record.storedValues && record.storedValues[i] && record.values[i] &&
                   std::strcmp(record.storedValues[i], record.values[i]) == 0;
  for (uint16_t i = 0; i < record.rowCount; ++i)
    if (record.values[i] && !unchanged[i]) hyvApplyNumericCut(i, record.values[i]);
  SectionEntries entries;
  std::unordered_set<std::string> added;  // folded keys
  auto add = [&](const std::string& key, const std::string& value) {
    if (added.insert(foldedKey(key)).second) entries.emplace_back(key, value);
  };
  for (const auto& [key, value] : stored) {
    const int row = rowOf(key);
    if (strcasecmp(key.c_str(), "Driver") == 0) {
      add("Driver", driver);
    } else if (row >= 0 && record.values[row] && !unchanged[row]) {
      add(setupInfoTable[row].keyword, record.values[row]);
    } else {
      add(key, value);
    }
  }
  add("Driver", driver);
  for (uint16_t i = 0; i < record.rowCount; ++i)
    if (record.values[i]) add(setupInfoTable[i].keyword, record.values[i]);
  return entries;
}

bool sameSection(const SectionEntries& a, const SectionEntries& b) {
  // Each side's entries by folded key (the first of repeated keys, which is the one read).
  auto byKey = [](const SectionEntries& entries) {
    std::unordered_map<std::string, const char*> values;
    for (const auto& [key, value] : entries) values.emplace(foldedKey(key), value.c_str());
    return values;
  };
  const auto left = byKey(a), right = byKey(b);
  // The value key has as it is read: the entry, or for a row of the table without a
  // (non-empty) entry its default; null for an entry that is not there.
  auto readValue = [](const std::unordered_map<std::string, const char*>& values, const std::string& key) {
    const auto found = values.find(key);
    const char* value = found == values.end() ? nullptr : found->second;
    if (!value || !*value)
      if (const char* fallback = rowDefault(key)) return fallback;
    return value;
  };
  for (const auto* side : {&left, &right})
    for (const auto& entry : *side) {
      const char* l = readValue(left, entry.first);
      const char* r = readValue(right, entry.first);
      if (!l || !r || std::strcmp(l, r) != 0) return false;
    }
  return true;
}

bool isSecretKey(const std::string& key) {
  return strcasecmp(key.c_str(), "PWD") == 0 || containsCi(key, "password") || containsCi(key, "passwd");
}

std::string sectionText(const std::string& name, const SectionEntries& entries) {
  std::string text = "[" + printable(name) + "]\n";
  for (const auto& [key, value] : entries) text += printable(key) + "=" + printable(value) + "\n";
  return text;
}

std::string sectionJson(const SectionEntries& entries, bool present) {
  if (!present) return "null";
  std::string json = "{";
  for (size_t i = 0; i < entries.size(); ++i)
    json += (i ? ", " : "") + jsonString(entries[i].first) + ": " +
            jsonString(shownValue(entries[i].first, entries[i].second));
  return json + "}";
}

std::string sectionDiff(const std::string& file, const std::string& name, const SectionEntries& before,
                        bool beforePresent, const SectionEntries& after, bool afterPresent) {
  const std::vector<std::string> a = sectionLines(name, before, beforePresent);
  const std::vector<std::string> b = sectionLines(name, after, afterPresent);
  if (a == b) return "";
  // Longest common subsequence of the lines (a section has a few dozen).
  std::vector<std::vector<size_t>> common(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;)
    for (size_t j = b.size(); j-- > 0;)
      common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
  // The edit script: ' ' kept, '-' only before, '+' only after (removals first).
  struct Step {
    char kind;
    size_t before, after;  // line numbers (0-based) on each side at this step
  };
  std::vector<Step> steps;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      steps.push_back({' ', i++, j++});
    } else if (i < a.size() && (j == b.size() || common[i + 1][j] >= common[i][j + 1])) {
      steps.push_back({'-', i++, j});
    } else {
      steps.push_back({'+', i, j++});
    }
  }
  // Hunks: the changes with up to three unchanged lines around them.
  constexpr size_t context = 3;
  std::string diff = "--- " + printable(file) + " [" + printable(name) + "]\n+++ " + printable(file) + " [" +
                     printable(name) + "]\n";
  auto range = [](size_t first, size_t count) {
    return std::to_string(count ? first + 1 : first) + (count == 1 ? "" : "," + std::to_string(count));
  };
  for (size_t at = 0; at < steps.size();) {
    if (steps[at].kind == ' ') {
      ++at;
      continue;
    }
    size_t first = at >= context ? at - context : 0;
    size_t last = at;  // one past the hunk's last step
    for (size_t quiet = 0; last < steps.size() && quiet <= 2 * context; ++last)
      quiet = steps[last].kind == ' ' ? quiet + 1 : 0;
    // Trim the hunk's tail to the context after its last change.
    size_t lastChange = at;
    for (size_t k = at; k < last; ++k)
      if (steps[k].kind != ' ') lastChange = k;
    last = std::min(steps.size(), lastChange + 1 + context);
    size_t countBefore = 0, countAfter = 0;
    std::string body;
    for (size_t k = first; k < last; ++k) {
      const Step& step = steps[k];
      if (step.kind != '+') ++countBefore;
      if (step.kind != '-') ++countAfter;
      body += step.kind + (step.kind == '+' ? b[step.after] : a[step.before]) + "\n";
    }
    diff += "@@ -" + range(steps[first].before, countBefore) + " +" + range(steps[first].after, countAfter) +
            " @@\n" + body;
    at = last;
  }
  return diff;
}

std::string sectionHeader(const char* lead, bool system, const char* verb) {
  return std::string("; hyvsetup ") + lead + " " + scopeWords(system) + " " + verb + " this section:";
}
