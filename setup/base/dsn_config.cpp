// DSNInfoStruct::config: turns the arguments of one ConfigDSN call into a complete
// record and finishes a remove or a silent add / configure.
//
// The profile is opened once per request (the profile store: one exclusive lock, one
// read, one parse) and every row's value is taken from that parse; a silent request
// writes and commits under the same lock, an interactive one releases it before the
// sheet opens (each apply of the sheet is a request of its own to the store). A request
// is refused before the profile is touched when the driver description is missing or
// the name is reserved; a remove reads no values, and a request without a name reads
// nothing at all (the installer would read the first section of the file for it).
#include <cstdio>
#include <cstring>

#include "base/attribute_list.h"
#include "base/dsn_write.h"
#include "hyvsetup/dsn_info.h"
#include "common/installer_error.h"
#include "kqutl16/errors.h"
#include "kqutl16/installer.h"
#include "kqutl16/installer_variant.h"
#include "kqutl16/mds.h"
#include "kqutl16/parser.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"
#include "winui/windows.h"

namespace {

// One profile value: 255 bytes and the terminator. The whole buffer is offered to the
// installer, so a value of 255 bytes (the longest the library writes) reads back whole.
constexpr int kProfileValueSize = 256;

constexpr DWORD kErrorInvalidDsn = 9;  // ODBC_ERROR_INVALID_DSN
constexpr DWORD kErrorOutOfMemory = 21;  // ODBC_ERROR_OUT_OF_MEM

char* copyBytes(const char* data, size_t length) {
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, data, length);
  copy[length] = '\0';
  return copy;
}

// Removes the section of name; a section that does not exist is no failure (as with
// the installer's SQLRemoveDSNFromIni).
unsigned int removeDataSource(const char* name, ProfileStore* store) {
  if (!store) {
    postInstallerError(kErrorInvalidDsn, "No data source name was given");
    return 0;
  }
  if (profileStoreUsesInstaller(store)) return installer().SQLRemoveDSNFromIni(name) ? 1 : 0;
  // Under iODBC the data source also leaves the list of [ODBC Data Sources].
  bool listed = installerFamily() == InstallerFamily::iodbc &&
                profileStoreGet(store, "ODBC Data Sources", name, nullptr, 0) >= 0;
  if (!profileStoreHasSection(store, name) && !listed) return 1;
  ProfileStoreError error;
  if (profileStoreRemoveSection(store, name) != 0 ||
      (listed && profileStoreRemoveKey(store, "ODBC Data Sources", name) != 0) ||
      profileStoreCommit(store, &error) != 0) {
    if (error.code == 0) std::snprintf(error.message, sizeof(error.message), "Out of memory; nothing was removed");
    postStoreError(error);
    return 0;
  }
  return 1;
}

// Every FALSE of a request says why: here, that memory ran out before anything was
// written.
unsigned int outOfMemory() {
  postInstallerError(kErrorOutOfMemory, "Out of memory; nothing was changed");
  return 0;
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

  // 5-6: the scanned length, and the parenthesised second element.
  const char* list = attributes;
  size_t length = scannedLength(list);
  char* trimmedCopy = nullptr;
  if (request == 2 || request == 3) {
    if (!dropParenthesisedElement(list, &length, &trimmedCopy)) return outOfMemory();
    if (trimmedCopy) list = trimmedCopy;
  }

  unsigned int result = 0;
  WvSubString text(list, length);
  WvValueParser* parser = new WvValueParser(text, 0, nullptr, 0);
  do {
    if (!parser || parser->initialize() != 0) {
      outOfMemory();
      break;
    }

    // 8: the name.
    const WvSubString* dsn = parser->getAttributeValue("DSN");
    givenDsn = dsn ? copyBytes(dsn->data(), dsn->length()) : copyBytes("", 0);
    dsnName = givenDsn ? (dsn ? copyBytes(dsn->data(), dsn->length()) : copyBytes("", 0)) : nullptr;
    if (!givenDsn || !dsnName) {
      outOfMemory();
      break;
    }

    if (dsnName[0] != '\0' && !dsnNameNotReserved(dsnName)) break;
    // A silent add or configure with a name it cannot write is refused without locking
    // or reading the profile (the rows still get their values).
    bool refused = request != 3 && !hwndParent && !dsnNameWritable(dsnName);

    // 9: every row's value: attribute string, else profile, else default.
    ProfileStore* store = nullptr;
    if (dsnName[0] != '\0' && !refused) {
      ProfileStoreError error;
      store = profileStoreOpen(&error);
      if (!store) {
        postStoreError(error);
        break;
      }
    }
    bool readsProfile = store && request != 3;
    bool loaded = true;
    char buffer[kProfileValueSize];
    for (uint16_t i = 0; i < infoCount && loaded; ++i) {
      const SetupInfo& row = setupInfo[i];
      const WvSubString* element = parser->getAttributeValue(row.keyword);
      if (!element && row.shortKeyword) element = parser->getAttributeValue(row.shortKeyword);
      if (element) {
        values[i] = copyBytes(element->data(), element->length());
      } else {
        buffer[0] = '\0';
        long got = -1;
        if (readsProfile && profileStoreUsesInstaller(store)) {
          got = installer().SQLGetPrivateProfileString(dsnName, row.keyword, row.defaultValue, buffer,
                                                       sizeof(buffer), "ODBC.INI");
        } else if (readsProfile) {
          got = profileStoreGet(store, dsnName, row.keyword, buffer, sizeof(buffer));
        }
        bool stored = got >= 0 && readsProfile && !profileStoreUsesInstaller(store);
        if (got <= 0 || buffer[0] == '\0') strCopy(buffer, sizeof(buffer), row.defaultValue);
        values[i] = copyBytes(buffer, std::strlen(buffer));
        if (stored) {
          storedValues[i] = copyBytes(buffer, std::strlen(buffer));
          if (!storedValues[i]) loaded = false;
        }
      }
      if (!values[i]) loaded = false;
    }

    // 10: finish.
    if (!loaded) {
      outOfMemory();
    } else if (refused) {
      // refused above, with its error posted
    } else if (request == 3) {
      *showDialog = 0;
      result = removeDataSource(dsnName, store);
    } else if (hwndParent) {
      *showDialog = 1;
      if (hwndParent == GetDesktopWindow()) hwndParent = nullptr;
      result = 1;
    } else {
      *showDialog = 0;
      result = dsnRecordWritable(this) ? dsnRecordWrite(this, store) : 0;
    }
    profileStoreClose(store);
  } while (false);

  // 11: working storage.
  if (trimmedCopy) ramFree(trimmedCopy);
  delete parser;
  return result;
}
