// What the sheet found in the profile and what its writes left there (see sheet_state.h).
#include "driver/sheet_state.h"

#include <algorithm>
#include <cstdio>

#include "base/dsn_write.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/text.h"

namespace {

const char kMissing[] = "\x01";

const char kDataSourceList[] = "ODBC Data Sources";  // the list iODBC reads data sources from

struct SectionState {
  std::string name;
  SectionSeen seen;
  std::string listed;  // its entry in [ODBC Data Sources] ("\x01": not listed)
};

// The entry of name in [ODBC Data Sources], through profile (borrowed).
std::string listedIn(const ProfileAccess* profile, const std::string& name) {
  return name.empty() ? std::string(kMissing) : seenValue(readSectionIn(profile, kDataSourceList, {name}), name);
}

// A read of the profile, or null when none can be had (out of memory).
ProfileAccess* openRead() {
  ProfileAccess* profile = nullptr;
  return profileAccessOpen(ProfileAccessKind::read, &profile, nullptr) == ProfileStatus::ok ? profile : nullptr;
}

// The section of name and its list entry, from one read.
SectionState readState(const std::string& name, const std::vector<std::string>& keys) {
  ProfileAccess* profile = name.empty() ? nullptr : openRead();
  SectionState state{name, readSectionIn(profile, name, keys), listedIn(profile, name)};
  profileAccessClose(profile);
  return state;
}

// Stages the list entry of name as listed holds it, changing nothing that already agrees
// (so that a file written by hand keeps its bytes).
bool stageListEntry(ProfileAccess* profile, const std::string& name, const std::string& listed) {
  const SectionSeen seen = readSectionIn(profile, kDataSourceList, {name});
  const std::string now = seenValue(seen, name);
  if (now == listed) return true;
  if (listed == kMissing) return profileAccessRemoveKey(profile, kDataSourceList, name.c_str()) == ProfileStatus::ok;
  return profileAccessSet(profile, kDataSourceList, name.c_str(), listed.c_str()) == ProfileStatus::ok;
}

SectionState found;    // when the sheet opened
SectionState applied;  // after the last OK or Apply Now (else as found)
SectionState written;  // after the sheet's last write (else as found)
SectionSeen foundOthers;  // entries the sheet shows but does not write, as it found them
bool unaskedWrites = false;
bool userApplied = false;
int unaskedDepth = 0;

bool sameName(const std::string& a, const std::string& b) { return strCompareCi(a.c_str(), b.c_str()) == 0; }

// The keys of both sections, in the order of a's then b's new ones.
std::vector<std::string> unionOfKeys(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> keys = a;
  for (const std::string& k : b)
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& x) { return sameName(x, k); }))
      keys.push_back(k);
  return keys;
}

bool sameEntries(const SectionSeen& a, const SectionSeen& b) {
  if (a.exists != b.exists) return false;
  for (const std::string& k : unionOfKeys(a.keys, b.keys))
    if (seenValue(a, k) != seenValue(b, k)) return false;
  return true;
}

// A data source that a save of the sheet replaced, as it stood before.
struct ReplacedSection {
  std::string name;
  SectionSeen seen;    // every entry, in file order
  std::string listed;  // its entry in [ODBC Data Sources] ("\x01": not listed)
};
ReplacedSection replacing;             // noted by the save now running ("" name: none)
std::vector<ReplacedSection> replaced;  // replaced by unasked saves, not put back yet

// Stages a replaced data source anew where no section of its name stands. False when one
// stands there (another program made it) or a write failed.
bool putBackReplaced(ProfileAccess* profile, const ReplacedSection& r) {
  if (profileAccessHasSection(profile, r.name.c_str()) == ProfileStatus::ok) return false;
  for (size_t i = 0; i < r.seen.keys.size(); ++i)
    if (profileAccessSet(profile, r.name.c_str(), r.seen.keys[i].c_str(), r.seen.values[i].c_str()) !=
        ProfileStatus::ok)
      return false;
  return stageListEntry(profile, r.name, r.listed);
}

// Puts the section back as target holds it (when restoreOwn) and the replaced data sources
// that can be, in one commit. current is the name the section stands under now. The
// replaced data sources put back leave the list. False after showing what stays.
bool restoreThroughStore(HWND page, bool restoreOwn, const SectionState& target, const std::string& current,
                         const std::vector<std::string>& keys) {
  ProfileStoreError error{};
  ProfileAccess* profile = nullptr;
  bool ok = profileAccessOpen(ProfileAccessKind::write, &profile, &error) == ProfileStatus::ok;
  if (ok && restoreOwn) {
    // The list of data sources (iODBC's) as it was: the name the section leaves goes
    // out of it (a replaced data source put back below comes back into it).
    if (!sameName(current, target.name) || !target.seen.exists) ok = stageListEntry(profile, current, kMissing);
    ok = ok && stageListEntry(profile, target.name, target.listed);
    if (ok && !target.seen.exists) {
      ok = profileAccessRemoveSection(profile, current.c_str()) == ProfileStatus::ok;
    } else if (ok) {
      if (current != target.name && profileAccessHasSection(profile, current.c_str()) == ProfileStatus::ok)
        ok = profileAccessRenameSection(profile, current.c_str(), target.name.c_str()) == ProfileStatus::ok;
      for (size_t i = 0; ok && i < keys.size(); ++i) {
        const std::string value = seenValue(target.seen, keys[i]);
        ok = (value == kMissing ? profileAccessRemoveKey(profile, target.name.c_str(), keys[i].c_str())
                                : profileAccessSet(profile, target.name.c_str(), keys[i].c_str(), value.c_str())) ==
             ProfileStatus::ok;
      }
    }
    if (!ok) std::snprintf(error.message, sizeof error.message, "a change could not be made");
  }
  std::vector<ReplacedSection> stays;
  std::vector<ReplacedSection> putBack;
  for (const ReplacedSection& r : replaced) (ok && putBackReplaced(profile, r) ? putBack : stays).push_back(r);
  if (ok) ok = profileAccessCommit(profile, &error) == ProfileStatus::ok;
  profileAccessClose(profile);
  if (ok) {
    replaced = stays;
  } else {
    stays = replaced;
  }
  if (ok && stays.empty()) return true;
  std::string text;
  if (!ok) text = std::string("The ODBC profile could not be written: ") + error.message + ".";
  if (!ok && restoreOwn)
    text += " The data source \"" + current + "\" keeps what the sheet saved for Test Connect or Bind Packages.";
  for (const ReplacedSection& r : stays)
    text += (text.empty() ? "" : "\n") + std::string("The data source \"") + r.name +
            "\", which Test Connect or Bind Packages replaced, could not be put back" +
            (ok ? ": another data source of that name stands there now." : ".");
  MessageBoxA(page, text.c_str(), "Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
  return ok;
}

}  // namespace

std::vector<std::string> sheetOwnKeys(const DSNInfoStruct* record) { return ownSectionKeys(record); }

std::string seenValue(const SectionSeen& seen, const std::string& key) {
  if (!seen.exists) return kMissing;
  for (size_t i = 0; i < seen.keys.size() && i < seen.values.size(); ++i)
    if (sameName(seen.keys[i], key)) return seen.values[i];
  return kMissing;
}

void sheetStateOpen(DSNInfoStruct* record) {
  found.name = record && record->givenDsn ? record->givenDsn : "";
  found.seen = foundOthers = SectionSeen{};
  found.listed = kMissing;
  if (record) {
    // The read the record was loaded from, when there is one: the file is read once.
    ProfileAccess* profile = record->loadAccess;
    record->loadAccess = nullptr;
    if (!profile && !found.name.empty()) profile = openRead();
    found.seen = readSectionIn(profile, found.name, sheetOwnKeys(record));
    found.listed = listedIn(profile, found.name);
    foundOthers = readSectionIn(profile, found.name, {"TranslationName"});
    profileAccessClose(profile);
  }
  applied = written = found;
  unaskedWrites = userApplied = false;
  replacing = ReplacedSection{};
  replaced.clear();
}

std::string sheetFoundEntry(const std::string& key) {
  const std::string value = seenValue(found.seen, key);
  return value != kMissing ? value : seenValue(foundOthers, key);
}

void sheetNoteReplacing(const std::string& name) {
  replacing.name = name;
  replacing.seen = name.empty() ? SectionSeen{} : readWholeSection(name);
  replacing.listed = name.empty() ? kMissing : readState(name, {}).listed;
}

const std::string& sheetNameInProfile() { return written.name; }
const SectionSeen& sheetSectionSeen() { return written.seen; }
void sheetSetSectionSeen(const SectionSeen& seen) { written.seen = seen; }

void sheetStateWritten(const DSNInfoStruct* record) {
  written = readState(record->dsnName ? record->dsnName : "", sheetOwnKeys(record));
  if (!replacing.name.empty() && replacing.seen.exists && UnaskedWrite::active()) replaced.push_back(replacing);
  replacing = ReplacedSection{};
  if (UnaskedWrite::active()) {
    unaskedWrites = true;
    return;
  }
  // The user's apply holds its name now: what stood there before is not to come back.
  std::erase_if(replaced, [](const ReplacedSection& r) { return sameName(r.name, written.name); });
  applied = written;
  unaskedWrites = false;
  userApplied = true;
}

UnaskedWrite::UnaskedWrite() { ++unaskedDepth; }
UnaskedWrite::~UnaskedWrite() { --unaskedDepth; }
bool UnaskedWrite::active() { return unaskedDepth > 0; }

bool sheetHasUnaskedWrites() { return unaskedWrites; }

void sheetRestoreUnaskedWrites(HWND page, const DSNInfoStruct* record) {
  if (!unaskedWrites && replaced.empty()) return;
  const std::vector<std::string> keys =
      unionOfKeys(unionOfKeys(sheetOwnKeys(record), applied.seen.keys), written.seen.keys);
  bool restoreOwn = unaskedWrites;
  if (restoreOwn) {
    const SectionSeen now = readSection(written.name, keys);
    if (!sameEntries(now, written.seen)) {
      const std::string text = "The data source \"" + written.name +
                               "\" was changed by another program after Test Connect or Bind Packages saved it. "
                               "Put it back as this sheet found it anyway? (No leaves it as it is now.)";
      if (MessageBoxA(page, text.c_str(), "Data source changed",
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) != IDYES)
        return;
    }
    if (!now.exists && !applied.seen.exists) {
      unaskedWrites = restoreOwn = false;
      if (replaced.empty()) return;
    }
  }
  if (restoreThroughStore(page, restoreOwn, applied, written.name, keys) && restoreOwn) {
    written = readState(applied.name, keys);
    unaskedWrites = false;
  }
}

bool sheetFileAsFound(const DSNInfoStruct* record) {
  if (!replaced.empty()) return false;
  const std::vector<std::string> keys = unionOfKeys(sheetOwnKeys(record), found.seen.keys);
  if (!sameName(written.name, found.name) && readSection(written.name, keys).exists) return false;
  return sameEntries(readSection(found.name, keys), found.seen);
}

bool sheetUserApplied() { return userApplied; }
