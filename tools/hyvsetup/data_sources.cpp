// Profile reads: "ODBC.INI" through a read access of the profile, the rest through the
// installer (see data_sources.h).
#include "data_sources.h"

#include <odbcinst.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <cstdint>
#include <cstring>

#include "hyvsetup/setup_info.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/ram.h"
#include "output.h"

namespace {

// A NUL-separated list from ramAlloc (or null) as items, freeing it.
std::vector<std::string> takeList(char* list) {
  std::vector<std::string> items;
  for (const char* at = list; at && *at; at += std::strlen(at) + 1) items.emplace_back(at);
  ramFree(list);
  return items;
}

// A text from ramAlloc (or null: "") as a string, freeing it.
std::string takeText(char* text, size_t length) {
  std::string taken(text ? text : "", text ? length : 0);
  ramFree(text);
  return taken;
}

// A NUL-separated list read by read(buffer, size) with the installer's contract, the
// buffer grown until the list fits (the installer gives no sign of a cut other than a full
// buffer); empty when it cannot be read.
template <typename Read>
std::vector<std::string> readList(Read read) {
  char* list = nullptr;
  profileReadGrowingList([](void* context, char* out, int size) { return (*static_cast<Read*>(context))(out, size); },
                         &read, &list);
  return takeList(list);
}

// The read of "ODBC.INI", one per scope: taken at the first read under that scope, so
// that a command that reads many values (list, show, apply, which also looks into the
// other scope) reads each file once, and dropped when the tool has written (a read does
// not follow later changes). Null after a try that failed (out of memory): nothing is
// found then.
struct ScopeRead {
  ProfileAccess* profile = nullptr;
  bool taken = false;
};
ScopeRead reads[3];                // by Scope
Scope readScope = Scope::all;      // the installer's own default mode
std::string focus;                 // the one section read (under every scope), or "" for all

const ProfileAccess* currentRead() {
  ScopeRead& current = reads[static_cast<int>(readScope)];
  if (!current.taken) {
    ProfileStatus opened = focus.empty() ? profileAccessOpen(ProfileAccessKind::read, &current.profile, nullptr)
                                         : profileAccessOpenSection(focus.c_str(), &current.profile);
    if (opened != ProfileStatus::ok) current.profile = nullptr;
    current.taken = true;
  }
  return current.profile;
}

void dropReads() {
  for (ScopeRead& r : reads) {
    profileAccessClose(r.profile);
    r = ScopeRead{};
  }
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// FNV-1a of name in lower case, so that names equal without regard to case hash alike.
uint64_t foldedHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
  return hash;
}

bool isNameList(std::string_view section) {
  return equalIgnoringCase(section, "ODBC Data Sources") || equalIgnoringCase(section, "ODBC");
}

bool namesExistingFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

void forgetProfileReads() {
  dropReads();
  focus.clear();
}

void focusProfileReads(const std::string& section) {
  if (section == focus) return;
  dropReads();
  focus = section;
}

void useScope(Scope scope) {
  readScope = scope;
  switch (scope) {
    case Scope::user:
      SQLSetConfigMode(ODBC_USER_DSN);
      break;
    case Scope::system:
      SQLSetConfigMode(ODBC_SYSTEM_DSN);
      break;
    case Scope::all:
      SQLSetConfigMode(ODBC_BOTH_DSN);
      break;
  }
}

std::vector<std::string> dataSourceNames(Scope scope) {
  useScope(scope);
  // unixODBC lists no more than about 4 KB of section names and cuts the rest without a
  // sign (a file of 1,000 data sources lists fewer than half): the names come from the
  // profile access, which lists them whole.
  std::vector<std::string> names;
  char* list = nullptr;
  size_t length = 0;
  if (const ProfileAccess* profile = currentRead()) {
    if (profileAccessSectionsWhole(profile, &list, &length) == ProfileStatus::ok) names = takeList(list);
  }
  std::vector<std::string> dataSources;
  for (auto& name : names)
    if (!isNameList(name)) dataSources.push_back(std::move(name));
  return dataSources;
}

namespace {

std::string_view viewOf(const ProfileAccessText& text) { return {text.bytes ? text.bytes : "", text.length}; }

// The walk of one file's sections into rows.
struct RowWalk {
  DataSourceRows* listed;
  bool system;
  std::vector<std::pair<uint64_t, size_t>>* hashes;  // hash, row
};

void addRow(void* context, ProfileAccessText name, const ProfileAccessText* values) {
  auto* walk = static_cast<RowWalk*>(context);
  DataSourceRows* listed = walk->listed;
  const std::string_view shown = viewOf(name);
  if (shown.empty() || isNameList(shown)) return;
  walk->hashes->emplace_back(foldedHash(shown), listed->rows.size());
  listed->rows.push_back({shown, viewOf(values[0]), viewOf(values[1]), walk->system});
  listed->widestName = std::max(listed->widestName, cellWidth(shown));
  listed->widestDriver = std::max(listed->widestDriver, cellWidth(listed->rows.back().driver));
}

}  // namespace

void appendDataSourceRows(Scope scope, DataSourceRows* listed) {
  useScope(scope);
  std::vector<DataSourceRow>& rows = listed->rows;
  const ProfileAccess* profile = currentRead();
  if (!profile) return;
  // Each row's name hash (without regard to case), sorted after the walk so that a later
  // row of a name takes the first one's entries: sorting keeps to a small array, where a
  // table probed at random would miss the cache once a row.
  std::vector<std::pair<uint64_t, size_t>> hashes;
  static const char* const keys[] = {"Driver", "Description"};
  RowWalk walk{listed, scope == Scope::system, &hashes};
  profileAccessWalk(profile, keys, 2, addRow, &walk);
  std::sort(hashes.begin(), hashes.end());
  for (size_t group = 0; group < hashes.size();) {
    size_t end = group + 1;
    while (end < hashes.size() && hashes[end].first == hashes[group].first) ++end;
    for (size_t later = group + 1; later < end; ++later) {  // equal hashes, in file order
      DataSourceRow& row = rows[hashes[later].second];
      for (size_t earlier = group; earlier < later; ++earlier) {
        const DataSourceRow& first = rows[hashes[earlier].second];
        if (equalIgnoringCase(first.name, row.name)) {
          row.driver = first.driver;
          row.description = first.description;
          break;
        }
      }
    }
    group = end;
  }
  // A duplicate's Driver entry is the first one's, which is already measured.
}

std::string unreadableProfile(Scope scope) {
  if (scope == Scope::all) return "";
  useScope(scope);
  char path[4096];
  if (profileStoreWritePath(path, sizeof path) != ProfileStatus::ok) return "";
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    // A FIFO, a device or a directory in the profile's place holds no data source and
    // is never read or written: said as such, not as a missing data source.
    struct stat status;
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    close(fd);
    return regular ? "" : std::string(path) + " is not a regular file";
  }
  if (errno == ENOENT) return "";  // no file: no data sources, nothing hidden
  return std::string(path) + " cannot be read: " + std::strerror(errno);
}

std::string findDataSource(Scope scope, const std::string& name) {
  if (name.empty() || isNameList(name)) return "";
  useScope(scope);
  // Found through the read's index of section headers: no list of every name is built.
  const ProfileAccess* profile = currentRead();
  char* text = nullptr;
  size_t length = 0;
  if (!profile || profileAccessSectionNameWhole(profile, name.c_str(), &text, &length) != ProfileStatus::ok) return "";
  return takeText(text, length);
}

std::string profileValue(const std::string& section, const char* key, const char* file) {
  if (strcasecmp(file, "ODBC.INI") == 0) {
    const ProfileAccess* profile = currentRead();
    char* text = nullptr;
    size_t length = 0;
    if (!profile || profileAccessGetWhole(profile, section.c_str(), key, &text, &length) != ProfileStatus::ok)
      return "";
    return takeText(text, length);
  }
  char value[1024];  // the installer itself keeps values below about 1000 bytes
  value[0] = '\0';
  const int got = SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, file);
  if (got <= 0) return "";
  value[sizeof value - 1] = '\0';
  return value;
}

std::vector<std::string> sectionKeys(const std::string& section, const char* file) {
  // unixODBC lists no more than about 4 KB of a section's keys and cuts the rest without
  // a sign; "ODBC.INI" is listed whole through the profile access instead.
  if (strcasecmp(file, "ODBC.INI") == 0) {
    const ProfileAccess* profile = currentRead();
    char* list = nullptr;
    size_t length = 0;
    if (!profile || profileAccessKeysWhole(profile, section.c_str(), &list, &length) != ProfileStatus::ok)
      return {};  // a missing section has no keys
    return takeList(list);
  }
  return readList([&](char* buffer, int size) {
    return SQLGetPrivateProfileString(section.c_str(), nullptr, "", buffer, size, file);
  });
}

std::vector<std::pair<std::string, std::string>> foreignEntries(const std::string& section) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& key : sectionKeys(section, "ODBC.INI")) {
    bool ours = strcasecmp(key.c_str(), "Driver") == 0;
    for (uint16_t i = 0; i < setupInfoCount && !ours; ++i)
      ours = strcasecmp(setupInfoTable[i].keyword, key.c_str()) == 0;
    if (!ours) entries.emplace_back(key, profileValue(section, key.c_str(), "ODBC.INI"));
  }
  return entries;
}

std::vector<std::string> registeredDrivers() {
  std::vector<std::string> sections = readList([](char* buffer, int size) {
    WORD got = 0;
    if (size > 0xFFFF) size = 0xFFFF;
    if (!SQLGetInstalledDrivers(buffer, static_cast<WORD>(size), &got)) return -1;
    // SQLGetInstalledDrivers stops at a full buffer; report a full one so that it grows.
    size_t used = 0;
    for (const char* at = buffer; *at; at += std::strlen(at) + 1) used += std::strlen(at) + 1;
    return static_cast<int>(used);
  });
  std::vector<std::string> drivers;
  for (auto& section : sections) {
    if (!profileValue(section, "Driver", "ODBCINST.INI").empty() ||
        !profileValue(section, "Setup", "ODBCINST.INI").empty())
      drivers.push_back(std::move(section));
  }
  return drivers;
}

std::string joinNames(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool driverIsRegistered(const std::string& description, std::string* problem) {
  const std::vector<std::string> drivers = registeredDrivers();
  for (const auto& driver : drivers)
    if (strcasecmp(driver.c_str(), description.c_str()) == 0) return true;
  *problem = "the driver '" + description + "' is not registered with the installer; registered drivers: " +
             joinNames(drivers);
  return false;
}

bool resolveDriverEntry(const std::string& entry, std::string* description, std::string* problem) {
  if (entry.find('/') == std::string::npos && !namesExistingFile(entry)) {
    *description = entry;
    return driverIsRegistered(entry, problem);
  }
  const std::vector<std::string> drivers = registeredDrivers();
  for (const auto& driver : drivers) {
    if (profileValue(driver, "Driver", "ODBCINST.INI") == entry ||
        profileValue(driver, "Driver64", "ODBCINST.INI") == entry) {
      *description = driver;
      return true;
    }
  }
  *problem = "the data source's driver " + entry +
             " is the library of no registered driver; registered drivers: " + joinNames(drivers);
  return false;
}
