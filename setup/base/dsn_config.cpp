// DSNInfoStruct::config: turns the arguments of one ConfigDSN call into a complete
// record and finishes a remove or a silent add / configure.
//
// A silent request and a remove open the profile once (the profile store: one exclusive
// lock, one read, one parse), take every row's value from that parse and commit under
// the same lock. A request that opens the sheet reads a snapshot without the lock, so
// that a user who may read the file but not write it can still view and test the data
// source (each save of the sheet is a request of its own to the store). A request
// is refused before the profile is touched when the driver description is missing or
// the name is reserved; a remove reads no values, and a request without a name reads
// nothing at all (the installer would read the first section of the file for it).
#include <odbcinst.h>

#include <cstdio>
#include <cstring>

#include "base/dsn_write.h"
#include "base/numeric_cut.h"
#include "base/record_rows.h"
#include "base/setting_rules.h"
#include "common/installer_error.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/errors.h"
#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"
#include "kqutl16/mds.h"
#include "kqutl16/profile_access.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"
#include "winui/windows.h"

namespace {

// One profile value: 255 bytes and the terminator. The whole buffer is offered to the
// installer, so a value of 255 bytes (the longest the library writes) reads back whole.
constexpr int kProfileValueSize = 256;

constexpr uint16_t kGivenRows = 256;  // rows checked for given values (the table has 32 and a few more)

bool outOfMemory() {
  postInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory; the request was not carried out");
  return false;
}

// Removes the section of name; a section that does not exist is no failure (as with
// the installer's SQLRemoveDSNFromIni).
unsigned int removeDataSource(const char* name, ProfileAccess* profile) {
  if (!profile) {
    postInstallerError(ODBC_ERROR_INVALID_DSN, "No data source name was given");
    return 0;
  }
  // Under iODBC the data source also leaves the list of [ODBC Data Sources].
  bool listed = installerFamily() == InstallerFamily::iodbc &&
                profileAccessGet(profile, "ODBC Data Sources", name, nullptr, 0, nullptr) == ProfileStatus::ok;
  if (profileAccessHasSection(profile, name) == ProfileStatus::missing && !listed) return 1;
  ProfileStatus status = profileAccessRemoveSection(profile, name);
  if (status == ProfileStatus::ok && listed) status = profileAccessRemoveKey(profile, "ODBC Data Sources", name);
  if (status == ProfileStatus::outOfMemory) {
    postInstallerError(ODBC_ERROR_OUT_OF_MEM, "Out of memory; nothing was removed");
    return 0;
  }
  // A change the installer refused is passed on as a failure without a message.
  if (status != ProfileStatus::ok) return 0;
  ProfileStoreError error{};
  if (profileAccessCommit(profile, &error) != ProfileStatus::ok) {
    postStoreError(error);
    return 0;
  }
  return 1;
}

// A silent request writes only what the sheet and the command-line tool would accept:
// each value the attribute string gave is checked by its row's rule (one of the list's
// choices, 0 or 1, a number within its range) as it would be written (after the numeric
// cut). Values read from the profile are not checked, so a file with an old value can
// still be mended. False after posting an installer error that names the field.
bool givenValuesAccepted(const DSNInfoStruct* record, const bool* given) {
  for (uint16_t i = 0; i < record->infoCount; ++i) {
    const char* value = record->values[i];
    if (i >= kGivenRows || !given[i] || !value) continue;
    const SetupInfo& row = record->setupInfo[i];
    char cut[kProfileValueSize];
    const char* checked = value;
    long at = rowTakesNumericCut(row) ? numericCutPosition(value) : -1;
    if (at >= 0 && static_cast<size_t>(at) < sizeof(cut)) {
      std::memcpy(cut, value, static_cast<size_t>(at));
      cut[at] = '\0';
      checked = cut;
    }
    // An empty value is no value: it is written empty and reads back as the default.
    SettingProblem problem = checkSettingValue(row, checked);
    if (problem == SettingProblem::none || problem == SettingProblem::empty) continue;
    char line[400];
    describeSettingProblem(row, checked, problem, line, sizeof(line));
    char message[480];
    std::snprintf(message, sizeof(message), "Invalid value: %s; nothing was written", line);
    postInstallerError(ODBC_ERROR_INVALID_KEYWORD_VALUE, message);
    return false;
  }
  return true;
}

// A silent configure of a name that the request's file lacks would add it there with
// default values, and a user data source of that name hides the system's one whole (the
// installer reads the user's file first). When the other scope's file holds the name the
// request is refused, naming it; a name in neither file is added. False after posting.
bool configureStaysInItsScope(const char* name, ProfileAccess* profile) {
  UWORD mode = 0;
  if (!installer().SQLGetConfigMode(&mode) || (mode != ODBC_USER_DSN && mode != ODBC_SYSTEM_DSN)) return true;
  ProfileStatus here = profileAccessHasSection(profile, name);
  if (here == ProfileStatus::ok) return true;
  if (here == ProfileStatus::outOfMemory) return outOfMemory();
  char other[4096];
  const bool toSystem = mode == ODBC_USER_DSN;
  if (!installerOdbcIniPath(toSystem ? ODBC_SYSTEM_DSN : ODBC_USER_DSN, other, sizeof(other))) return true;
  ProfileStatus there = profileFileHasSection(other, name);
  if (there == ProfileStatus::outOfMemory) return outOfMemory();
  if (there != ProfileStatus::ok) return true;
  char message[sizeof(other) + 600];
  std::snprintf(message, sizeof(message),
                "The data source '%s' is not a %s data source: it exists only among the %s data sources "
                "(%s). Configure it there; a %s copy with default values would hide it. Nothing was written",
                name, toSystem ? "user" : "system", toSystem ? "system" : "user", other,
                toSystem ? "user" : "system");
  postInstallerError(ODBC_ERROR_REQUEST_FAILED, message);
  return false;
}

}  // namespace

unsigned int DSNInfoStruct::config(uint16_t* showDialog) {
  // 1-4: task state, the list, the error list, the value slots.
  if (mdsPerTaskInit() == 0) return outOfMemory();
  flags |= dsnOwnsTaskState;

  if (!attributes) {
    char* empty = static_cast<char*>(ramAllocZ(2));
    if (!empty) return outOfMemory();
    attributes = empty;
    flags |= dsnOwnsAttributes;
  }

  if (!dsnDriverGiven(this)) return 0;

  errorList = new WvErrorList(nullptr, 1);
  if (!errorList) return outOfMemory();
  WvErrorKeeper::setErrorList(errorList);
  flags |= dsnOwnsErrorList;

  values = static_cast<char**>(ramAllocZ(sizeof(char*) * (infoCount ? infoCount : 1)));
  if (!values) return outOfMemory();
  storedValues = static_cast<char**>(ramAllocZ(sizeof(char*) * (infoCount ? infoCount : 1)));
  if (!storedValues) return outOfMemory();

  // 5-8: the attribute list (its scanned length, without the parenthesised second
  // element), parsed, and the name.
  unsigned int result = 0;
  RecordAttributes parsed;
  do {
    if (!parseRecordAttributes(this, &parsed) || !takeRecordName(this, *parsed.parser)) {
      outOfMemory();
      break;
    }

    if (dsnName[0] != '\0' && !dsnNameNotReserved(dsnName)) break;
    // A silent add or configure with a name it cannot write is refused without locking
    // or reading the profile (the rows still get their values).
    bool refused = request != 3 && !hwndParent && !dsnNameWritable(dsnName, OnRefusal::postError);

    // 9: every row's value: attribute string, else profile, else default. A request
    // that writes now (silent, remove) reads under the store's lock; one that opens the
    // sheet reads a snapshot without the lock, since viewing needs no write access (each
    // save of the sheet takes the lock itself).
    const bool opensSheet = request != 3 && hwndParent;
    ProfileAccess* profile = nullptr;
    const bool named = dsnName[0] != '\0' && !refused;
    if (named) {
      ProfileStoreError error{};
      ProfileStatus opened =
          profileAccessOpen(opensSheet ? ProfileAccessKind::read : ProfileAccessKind::write, &profile, &error);
      if (opened == ProfileStatus::outOfMemory) {
        outOfMemory();
        break;
      }
      if (opened != ProfileStatus::ok) {
        postStoreError(error);
        break;
      }
    }
    bool readsProfile = named && request != 3;
    bool given[kGivenRows] = {};  // rows whose value the attribute string gave
    const RowSource source = accessRowSource(profile);
    bool loaded = loadRecordRows(this, *parsed.parser, readsProfile ? &source : nullptr, given, kGivenRows);
    // The sheet takes the read for what it found, instead of reading the file again.
    if (loaded && opensSheet) {
      profileAccessClose(loadAccess);
      loadAccess = profile;
      profile = nullptr;
    }

    // 10: finish.
    if (!loaded) {
      outOfMemory();
    } else if (refused) {
      // refused above, with its error posted
    } else if (request == 3) {
      *showDialog = 0;
      result = removeDataSource(dsnName, profile);
    } else if (hwndParent) {
      *showDialog = 1;
      if (hwndParent == GetDesktopWindow()) hwndParent = nullptr;
      result = 1;
    } else {
      *showDialog = 0;
      bool writable = dsnRecordWritable(this) && givenValuesAccepted(this, given) &&
                      (request != 2 || configureStaysInItsScope(dsnName, profile));
      result = writable ? dsnRecordWrite(this, profile) : 0;
    }
    profileAccessClose(profile);
  } while (false);

  // 11: working storage.
  releaseRecordAttributes(&parsed);
  return result;
}
