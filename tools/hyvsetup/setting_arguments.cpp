// Checks of the KEY=VALUE arguments (see setting_arguments.h).
#include "setting_arguments.h"

#include <algorithm>
#include <cstring>

#include "hyvsetup/setting_check.h"
#include "kqutl16/text.h"

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Edit distance without regard to case.
size_t distance(const std::string& a, const char* b) {
  const size_t m = a.size(), n = std::strlen(b);
  std::vector<size_t> row(n + 1);
  for (size_t j = 0; j <= n; ++j) row[j] = j;
  for (size_t i = 1; i <= m; ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= n; ++j) {
      const size_t above = row[j];
      const size_t substitution = diagonal + (upper(a[i - 1]) == upper(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[n];
}

// Control characters as '?', so that a message stays on its line.
std::string printable(const std::string& text) {
  std::string shown = text.substr(0, 60);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

std::string unknownKeyword(const std::string& key) {
  std::string message = printable(key) + ": unknown setting";
  const SetupInfo* row = nullptr;
  const char* nearest = nearestSettingKeyword(key, &row);
  if (!nearest) return message + " ('hyvsetup keywords' lists them)";
  message += std::string("; did you mean ") + nearest;
  const char* other = std::strcmp(nearest, row->keyword) == 0 ? row->shortKeyword : row->keyword;
  if (other && std::strcmp(other, nearest) != 0) message += std::string(" (") + other + ")";
  return message + "?";
}

}  // namespace

HyvSettingInfo settingInfo(const SetupInfo& row) {
  HyvSettingInfo info{};
  hyvDescribeSetting(settingIndex(row), &info);
  return info;
}

const SetupInfo* findSettingRow(const std::string& key) {
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const SetupInfo& row = setupInfoTable[i];
    if (strCompareCi(row.keyword, key.c_str()) == 0) return &row;
    if (row.shortKeyword && strCompareCi(row.shortKeyword, key.c_str()) == 0) return &row;
  }
  return nullptr;
}

const char* nearestSettingKeyword(const std::string& key, const SetupInfo** row) {
  const char* best = nullptr;
  size_t bestDistance = static_cast<size_t>(-1);
  for (uint16_t i = 0; i < setupInfoCount; ++i) {
    const SetupInfo& candidate = setupInfoTable[i];
    for (const char* word : {candidate.keyword, candidate.shortKeyword}) {
      if (!word) continue;
      const size_t d = distance(key, word);
      if (d < bestDistance) {
        bestDistance = d;
        best = word;
        *row = &candidate;
      }
    }
  }
  // Near enough: one slip in a short word, about one in three letters in a longer one.
  const size_t allowed = std::max<size_t>(1, key.size() / 3);
  return bestDistance <= allowed ? best : nullptr;
}

bool checkSettingArguments(const std::vector<const char*>& pairs, std::vector<std::string>* checked,
                           std::string* problem) {
  std::vector<std::pair<const SetupInfo*, std::string>> given;  // row, the key as typed
  checked->clear();
  for (const char* pair : pairs) {
    const char* equalsSign = std::strchr(pair, '=');
    const std::string key(pair, static_cast<size_t>(equalsSign - pair));
    const char* value = equalsSign + 1;
    const SetupInfo* row = findSettingRow(key);
    if (!row) {
      *problem = unknownKeyword(key);
      return false;
    }
    for (const auto& earlier : given) {
      if (earlier.first == row) {
        *problem = std::string(row->keyword) + ": given twice (as " + earlier.second + " and as " +
                   printable(key) + ")";
        return false;
      }
    }
    given.emplace_back(row, key);
    const char* spelling = nullptr;
    size_t length = 0;
    const int32_t result = hyvCheckSettingValue(settingIndex(*row), value, &spelling, &length);
    if (result != hyvValueAccepted) {
      char line[300];
      hyvDescribeValueProblem(settingIndex(*row), value, result, line, sizeof line);
      *problem = line;
      return false;
    }
    std::string canonical;
    if (!canonicalValue(*row, std::string(spelling, length), &canonical, problem)) return false;
    checked->push_back(key + "=" + canonical);
  }
  return true;
}

bool canonicalValue(const SetupInfo& row, const std::string& value, std::string* canonical, std::string* problem) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  if (!value.empty() && (isBlank(value.front()) || isBlank(value.back()))) {
    *problem = std::string(row.keyword) + ": '" + printable(value) +
               "' begins or ends with a blank, which the installer drops when it reads the value back; "
               "give it without";
    return false;
  }
  *canonical = value;
  if (settingInfo(row).kind == hyvSettingNumber) {
    // A number is stored as it reads back: digits without leading zeros.
    const size_t first = canonical->find_first_not_of('0');
    canonical->erase(0, first == std::string::npos ? canonical->size() - 1 : first);
  }
  return true;
}

bool attributeListFits(size_t size, std::string* problem) {
  const size_t read = size > 0 ? size - 1 : 0;  // the closing NUL is not counted
  if (read <= maxAttributeBytes) return true;
  *problem = "the settings make an attribute list of " + std::to_string(read) +
             " bytes; the setup library reads at most " + std::to_string(maxAttributeBytes) +
             ", so nothing was written";
  return false;
}
