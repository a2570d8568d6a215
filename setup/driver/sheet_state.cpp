// What the sheet found in the profile and what its writes left there (see sheet_state.h).
#include "driver/sheet_state.h"

#include <algorithm>
#include <cstdio>

#include "base/dsn_write.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/installer.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/text.h"

namespace {

const char kMissing[] = "\x01";

const char kDataSourceList[] = "ODBC Data Sources";  // the list iODBC reads data sources from

struct SectionState {
  std::string name;
  SectionSeen seen;
  std::string listed;  // its entry in [ODBC Data Sources] ("\x01": not listed)
};

// The entry of name in [ODBC Data Sources], through snapshot (borrowed; null: the installer).
std::string listedIn(const ProfileSnapshot* snapshot, const std::string& name) {
  return name.empty() ? std::string(kMissing) : seenValue(readSectionIn(snapshot, kDataSourceList, {name}), name);
}

// The section of name and its list entry, from one snapshot.
SectionState readState(const std::string& name, const std::vector<std::string>& keys) {
  ProfileSnapshot* snapshot = name.empty() || !profileSnapshotPossible() ? nullptr : profileSnapshotOpen();
  SectionState state{name, readSectionIn(snapshot, name, keys), listedIn(snapshot, name)};
  profileSnapshotClose(snapshot);
  return state;
}

// Stages the list entry of name as listed holds it, changing nothing that already agrees
// (so that a file written by hand keeps its bytes).
bool stageListEntry(ProfileStore* store, const std::string& name, const std::string& listed) {
  const long length = profileStoreGet(store, kDataSourceList, name.c_str(), nullptr, 0);
  if (listed == kMissing) return length < 0 || profileStoreRemoveKey(store, kDataSourceList, name.c_str()) == 0;
  std::string now(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length >= 0) profileStoreGet(store, kDataSourceList, name.c_str(), now.data(), now.size());
  if (length >= 0 && now.c_str() == listed) return true;
  return profileStoreSet(store, kDataSourceList, name.c_str(), listed.c_str()) == 0;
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

// Stages a replaced data source anew (through the store, or the installer's functions when
// the store cannot read the file) where no section of its name stands. False when one
// stands there (another program made it) or a write failed.
bool putBackReplaced(ProfileStore* store, const ReplacedSection& r) {
  if (profileStoreUsesInstaller(store)) {
    if (dataSourceExists(r.name)) return false;
    // Listed again where it was listed (the list names the driver by its description,
    // which the section's Driver entry need not be); its entries then as they were.
    if (r.listed != kMissing) installer().SQLWriteDSNToIni(r.name.c_str(), r.listed.c_str());
    for (size_t i = 0; i < r.seen.keys.size(); ++i)
      if (!installer().SQLWritePrivateProfileString(r.name.c_str(), r.seen.keys[i].c_str(), r.seen.values[i].c_str(),
                                                    "ODBC.INI"))
        return false;
    return true;
  }
  if (profileStoreHasSection(store, r.name.c_str())) return false;
  for (size_t i = 0; i < r.seen.keys.size(); ++i)
    if (profileStoreSet(store, r.name.c_str(), r.seen.keys[i].c_str(), r.seen.values[i].c_str()) != 0) return false;
  return stageListEntry(store, r.name, r.listed);
}

// Puts the section back as target holds it (when restoreOwn) and the replaced data sources
// that can be, in one commit of the store. current is the name the section stands under
// now; driver is the record's driver description. The replaced data sources put back
// leave the list. False after showing what stays.
bool restoreThroughStore(HWND page, bool restoreOwn, const SectionState& target, const std::string& current,
                         const std::vector<std::string>& keys, const std::string& driver) {
  ProfileStoreError error{};
  ProfileStore* store = profileStoreOpen(&error);
  bool ok = store != nullptr;
  if (ok && restoreOwn && profileStoreUsesInstaller(store)) {
    // An installer whose file cannot be named: its own entry-by-entry functions, under
    // the store's lock.
    const InstallerApi& in = installer();
    const bool moved = !sameName(current, target.name);
    if (moved || !target.seen.exists) ok = in.SQLRemoveDSNFromIni(current.c_str());
    // Listed again under its own name (a failure leaves it unlisted, its entries written).
    if (ok && moved && target.seen.exists) in.SQLWriteDSNToIni(target.name.c_str(), driver.c_str());
    for (size_t i = 0; ok && target.seen.exists && i < keys.size(); ++i) {
      const std::string value = seenValue(target.seen, keys[i]);
      ok = in.SQLWritePrivateProfileString(target.name.c_str(), keys[i].c_str(),
                                           value == kMissing ? nullptr : value.c_str(), "ODBC.INI");
    }
    if (!ok) std::snprintf(error.message, sizeof error.message, "the installer refused a write");
  } else if (ok && restoreOwn) {
    // The list of data sources (iODBC's) as it was: the name the section leaves goes
    // out of it (a replaced data source put back below comes back into it).
    if (!sameName(current, target.name) || !target.seen.exists) ok = stageListEntry(store, current, kMissing);
    ok = ok && stageListEntry(store, target.name, target.listed);
    if (ok && !target.seen.exists) {
      ok = profileStoreRemoveSection(store, current.c_str()) == 0;
    } else if (ok) {
      if (current != target.name && profileStoreHasSection(store, current.c_str()))
        ok = profileStoreRenameSection(store, current.c_str(), target.name.c_str()) == 0;
      for (size_t i = 0; ok && i < keys.size(); ++i) {
        const std::string value = seenValue(target.seen, keys[i]);
        ok = (value == kMissing ? profileStoreRemoveKey(store, target.name.c_str(), keys[i].c_str())
                                : profileStoreSet(store, target.name.c_str(), keys[i].c_str(), value.c_str())) == 0;
      }
    }
    if (!ok) std::snprintf(error.message, sizeof error.message, "out of memory");
  }
  std::vector<ReplacedSection> stays;
  std::vector<ReplacedSection> putBack;
  for (const ReplacedSection& r : replaced) (ok && putBackReplaced(store, r) ? putBack : stays).push_back(r);
  if (ok && !profileStoreUsesInstaller(store)) ok = profileStoreCommit(store, &error) == 0;
  profileStoreClose(store);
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
    // The snapshot the record was loaded from, when there is one: the file is read once.
    ProfileSnapshot* snapshot = record->loadSnapshot;
    record->loadSnapshot = nullptr;
    if (!snapshot && !found.name.empty() && profileSnapshotPossible()) snapshot = profileSnapshotOpen();
    found.seen = readSectionIn(snapshot, found.name, sheetOwnKeys(record));
    found.listed = listedIn(snapshot, found.name);
    foundOthers = readSectionIn(snapshot, found.name, {"TranslationName"});
    profileSnapshotClose(snapshot);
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
  const std::string driver = record->driverName ? record->driverName : "";
  if (restoreThroughStore(page, restoreOwn, applied, written.name, keys, driver) && restoreOwn) {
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
