// Reading what the sheet sees of data sources (see section_watch.h).
#include "driver/section_watch.h"

#include "hyvsetup/dsn_info.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/ram.h"

namespace {

// A control byte keeps a missing entry apart from one that is present but empty, which reads as
// "".
const char kMissing[] = "\x01";  // the value of a missing entry

// One entry; kMissing when the section or the entry is missing (or cannot be read).
std::string entryValue(const ProfileAccess* profile, const std::string& name, const std::string& key) {
  char* text = nullptr;
  size_t length = 0;
  if (profileAccessGetWhole(profile, name.c_str(), key.c_str(), &text, &length) != ProfileStatus::ok)
    return kMissing;
  // The text is copied by its length before the buffer, which this function must free, is
  // released.
  std::string value(text, length);
  ramFree(text);
  return value;
}

// A read of the profile for one call, or null when it cannot be had (out of memory).
ProfileAccess* openRead() {
  ProfileAccess* profile = nullptr;
  return profileAccessOpen(ProfileAccessKind::read, &profile, nullptr) == ProfileStatus::ok ? profile : nullptr;
}

}  // namespace

bool dataSourceExists(const std::string& name) {
  if (name.empty()) return false;
  ProfileAccess* profile = openRead();
  bool exists = profile && profileAccessHasSection(profile, name.c_str()) == ProfileStatus::ok;
  profileAccessClose(profile);
  return exists;
}

SectionSeen readSectionIn(const ProfileAccess* profile, const std::string& name,
                          const std::vector<std::string>& keys) {
  SectionSeen seen;
  // The keys are stored before the early return, so a section that was not found still carries its
  // keys but has no values. Check exists before indexing values by a key's position.
  seen.keys = keys;
  if (name.empty() || !profile) return seen;
  seen.exists = profileAccessHasSection(profile, name.c_str()) == ProfileStatus::ok;
  // An entry that is missing still pushes kMissing, so in an existing section values[k] belongs to
  // keys[k].
  for (size_t k = 0; seen.exists && k < keys.size(); ++k) seen.values.push_back(entryValue(profile, name, keys[k]));
  return seen;
}

SectionSeen readSection(const std::string& name, const std::vector<std::string>& keys) {
  // An empty name opens nothing; readSectionIn then answers with exists false.
  ProfileAccess* profile = name.empty() ? nullptr : openRead();
  SectionSeen seen = readSectionIn(profile, name, keys);
  profileAccessClose(profile);
  return seen;
}

SectionSeen readWholeSection(const std::string& name) {
  std::vector<std::string> keys;
  if (name.empty()) return readSection(name, keys);
  // The same opened read serves the key list and the values, so both are taken through one access
  // to the profile.
  ProfileAccess* profile = openRead();
  char* list = nullptr;
  size_t length = 0;
  if (profile && profileAccessKeysWhole(profile, name.c_str(), &list, &length) == ProfileStatus::ok) {
    // The list is a run of terminated names closed by an empty one. For "Driver\0Server\0\0" the
    // pointer moves 6 + 1 bytes, then 6 + 1 again, and stops at the empty name.
    for (const char* at = list; *at; at += keys.back().size() + 1) keys.emplace_back(at);
    ramFree(list);
  }
  SectionSeen seen = readSectionIn(profile, name, keys);
  profileAccessClose(profile);
  return seen;
}

std::vector<std::string> ownSectionKeys(const DSNInfoStruct* record) {
  // Driver comes first, so row i of the record is at position i + 1 in the keys, and in the values
  // when the section exists.
  std::vector<std::string> keys{"Driver"};
  for (uint16_t i = 0; i < record->infoCount; ++i) keys.emplace_back(record->setupInfo[i].keyword);
  return keys;
}

SectionSeen readOwnSection(const DSNInfoStruct* record, const std::string& name) {
  return readSection(name, ownSectionKeys(record));
}
