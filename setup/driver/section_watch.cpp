// Reading what the sheet sees of data sources (see section_watch.h).
#include "driver/section_watch.h"

#include "hyvsetup/dsn_info.h"
#include "kqutl16/installer.h"
#include "kqutl16/profile_store.h"

namespace {

const char kMissing[] = "\x01";  // the default the installer returns for a missing entry

// One entry through the snapshot; kMissing when the section or the entry is missing.
std::string snapshotValue(const ProfileSnapshot* snapshot, const std::string& name, const std::string& key) {
  std::string value(256, '\0');
  long length = profileSnapshotGet(snapshot, name.c_str(), key.c_str(), value.data(), value.size());
  if (length >= static_cast<long>(value.size())) {
    value.assign(static_cast<size_t>(length) + 1, '\0');
    length = profileSnapshotGet(snapshot, name.c_str(), key.c_str(), value.data(), value.size());
  }
  return length < 0 ? std::string(kMissing) : value.substr(0, static_cast<size_t>(length));
}

// One entry through the installer, which keeps values below about 1000 bytes.
std::string installerValue(const std::string& name, const std::string& key) {
  char value[1024];
  value[0] = '\0';
  installer().SQLGetPrivateProfileString(name.c_str(), key.c_str(), kMissing, value, sizeof(value), "ODBC.INI");
  value[sizeof(value) - 1] = '\0';
  return value;
}

bool installerHasSection(const std::string& name) {
  char keys[64];
  keys[0] = '\0';
  return installer().SQLGetPrivateProfileString(name.c_str(), nullptr, "", keys, sizeof(keys), "ODBC.INI") > 0 &&
         keys[0] != '\0';
}

}  // namespace

bool dataSourceExists(const std::string& name) {
  if (name.empty()) return false;
  ProfileSnapshot* snapshot = profileSnapshotOpen();
  if (!snapshot) return installerHasSection(name);
  char unused[1];
  bool exists = profileSnapshotKeys(snapshot, name.c_str(), unused, sizeof(unused)) >= 0;
  profileSnapshotClose(snapshot);
  return exists;
}

SectionSeen readSectionIn(const ProfileSnapshot* snapshot, const std::string& name,
                          const std::vector<std::string>& keys) {
  SectionSeen seen;
  seen.keys = keys;
  if (name.empty()) return seen;
  if (snapshot) {
    char unused[1];
    seen.exists = profileSnapshotKeys(snapshot, name.c_str(), unused, sizeof(unused)) >= 0;
  } else {
    seen.exists = installerHasSection(name);
  }
  for (size_t k = 0; seen.exists && k < keys.size(); ++k)
    seen.values.push_back(snapshot ? snapshotValue(snapshot, name, keys[k]) : installerValue(name, keys[k]));
  return seen;
}

SectionSeen readSection(const std::string& name, const std::vector<std::string>& keys) {
  if (name.empty()) return readSectionIn(nullptr, name, keys);
  ProfileSnapshot* snapshot = profileSnapshotOpen();
  SectionSeen seen = readSectionIn(snapshot, name, keys);
  profileSnapshotClose(snapshot);
  return seen;
}

SectionSeen readWholeSection(const std::string& name) {
  std::vector<std::string> keys;
  if (name.empty()) return readSection(name, keys);
  std::vector<char> list(4096);
  ProfileSnapshot* snapshot = profileSnapshotOpen();
  long length = -1;
  if (snapshot) {
    length = profileSnapshotKeys(snapshot, name.c_str(), list.data(), list.size());
    if (length > static_cast<long>(list.size())) {
      list.assign(static_cast<size_t>(length), '\0');
      length = profileSnapshotKeys(snapshot, name.c_str(), list.data(), list.size());
    }
    profileSnapshotClose(snapshot);
  } else {
    // The installer's key list, cut to what its buffer takes (it has no way to tell more).
    length = installer().SQLGetPrivateProfileString(name.c_str(), nullptr, "", list.data(),
                                                    static_cast<int>(list.size()) - 1, "ODBC.INI");
    list.back() = '\0';
  }
  for (size_t at = 0; length > 0 && at < list.size() && list[at] != '\0';) {
    keys.emplace_back(&list[at]);
    at += keys.back().size() + 1;
  }
  return readSection(name, keys);
}

std::vector<std::string> ownSectionKeys(const DSNInfoStruct* record) {
  std::vector<std::string> keys{"Driver"};
  for (uint16_t i = 0; i < record->infoCount; ++i) keys.emplace_back(record->setupInfo[i].keyword);
  return keys;
}

SectionSeen readOwnSection(const DSNInfoStruct* record, const std::string& name) {
  return readSection(name, ownSectionKeys(record));
}
