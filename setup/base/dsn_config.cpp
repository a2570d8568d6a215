// DSNInfoStruct::config: turns the arguments of one ConfigDSN call into a complete
// record and finishes a remove or a silent add / configure.
#include <cstring>

#include "base/attribute_list.h"
#include "base/profile_lock.h"
#include "hyvsetup/dsn_info.h"
#include "kqutl16/errors.h"
#include "kqutl16/installer.h"
#include "kqutl16/mds.h"
#include "kqutl16/parser.h"
#include "kqutl16/ram.h"
#include "kqutl16/text.h"
#include "winui/windows.h"

namespace {

// One profile value: 255 bytes and the terminator. The whole buffer is offered to the
// installer, so a value of 255 bytes (the longest the library writes) reads back whole.
constexpr int kProfileValueSize = 256;

char* copyBytes(const char* data, size_t length) {
  char* copy = static_cast<char*>(ramAlloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, data, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace

unsigned int DSNInfoStruct::config(uint16_t* showDialog) {
  // 1-4: task state, the list, the error list, the value slots.
  if (mdsPerTaskInit() == 0) return 0;
  flags |= dsnOwnsTaskState;

  if (!attributes) {
    char* empty = static_cast<char*>(ramAllocZ(2));
    if (!empty) return 0;
    attributes = empty;
    flags |= dsnOwnsAttributes;
  }

  errorList = new WvErrorList(nullptr, 1);
  if (!errorList) return 0;
  WvErrorKeeper::setErrorList(errorList);
  flags |= dsnOwnsErrorList;

  values = static_cast<char**>(ramAllocZ(sizeof(char*) * (infoCount ? infoCount : 1)));
  if (!values) return 0;

  // 5-6: the scanned length, and the parenthesised second element.
  const char* list = attributes;
  size_t length = scannedLength(list);
  char* trimmedCopy = nullptr;
  if (request == 2 || request == 3) {
    if (!dropParenthesisedElement(list, &length, &trimmedCopy)) return 0;
    if (trimmedCopy) list = trimmedCopy;
  }

  unsigned int result = 0;
  WvSubString text(list, length);
  WvValueParser* parser = new WvValueParser(text, 0, nullptr, 0);
  do {
    if (!parser || parser->initialize() != 0) break;

    // 8: the name.
    const WvSubString* dsn = parser->getAttributeValue("DSN");
    givenDsn = dsn ? copyBytes(dsn->data(), dsn->length()) : copyBytes("", 0);
    if (!givenDsn) break;
    dsnName = dsn ? copyBytes(dsn->data(), dsn->length()) : copyBytes("", 0);
    if (!dsnName) break;

    // 9: every row's value: attribute string, else profile, else default.
    bool loaded = true;
    {
      ProfileLock lock(ProfileLock::shared);
      char buffer[kProfileValueSize];
      for (uint16_t i = 0; i < infoCount && loaded; ++i) {
        const SetupInfo& row = setupInfo[i];
        const WvSubString* element = parser->getAttributeValue(row.keyword);
        if (!element && row.shortKeyword) element = parser->getAttributeValue(row.shortKeyword);
        if (element) {
          values[i] = copyBytes(element->data(), element->length());
        } else {
          buffer[0] = '\0';
          int got = installer().SQLGetPrivateProfileString(dsnName, row.keyword, row.defaultValue,
                                                           buffer, sizeof(buffer), "ODBC.INI");
          if (got <= 0 || buffer[0] == '\0') strCopy(buffer, sizeof(buffer), row.defaultValue);
          values[i] = copyBytes(buffer, std::strlen(buffer));
        }
        if (!values[i]) loaded = false;
      }
    }
    if (!loaded) break;

    // 10: finish.
    if (request == 3) {
      *showDialog = 0;
      ProfileLock lock(ProfileLock::exclusive);
      result = installer().SQLRemoveDSNFromIni(dsnName) ? 1 : 0;
    } else if (hwndParent) {
      *showDialog = 1;
      if (hwndParent == GetDesktopWindow()) hwndParent = nullptr;
      result = 1;
    } else {
      *showDialog = 0;
      result = SetDSNAttributes(this);
    }
  } while (false);

  // 11: working storage.
  if (trimmedCopy) ramFree(trimmedCopy);
  delete parser;
  return result;
}
