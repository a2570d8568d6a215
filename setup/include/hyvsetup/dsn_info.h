// DSNInfoStruct: the record of one ConfigDSN request.
//
// It holds the request as ConfigDSN received it, the table in use, one current value
// per row, the data-source name from the attribute string and the current one, the
// running sheet, the About page's animation record, the request's error list and a word
// of ownership bits. ConfigDSN builds it on its own stack; every page of the sheet
// reaches the same record through its window pointer.
//
// Ownership: every text and array the record owns comes from ramAlloc / ramAllocZ and
// goes back through ramFree. Each allocation is recorded in a field or a bit as soon as
// it succeeds, so the destructor releases exactly what was built, also after a failure
// halfway through config(). The record is used by one thread at a time (the caller's);
// only the About animation thread reads aboutAnimation.
#pragma once
#include <cstdint>
#include <sqltypes.h>

#include "hyvsetup/export.h"
#include "hyvsetup/setup_info.h"
#include "kqutl16/about_animation.h"
#include "kqutl16/export.h"

class WvErrorList;
struct ProfileAccess;
struct WvPropertySheet;

// Ownership bits of DSNInfoStruct::flags.
enum : uint32_t {
  dsnOwnsTaskState = 0x01,  // mdsPerTaskInit was called for this record
  dsnOwnsErrorList = 0x02,  // errorList was created and registered with the keeper
  dsnOwnsTable = 0x08,      // setupInfo is a private copy with owned row texts
  dsnOwnsAttributes = 0x10, // attributes is an owned buffer
};

class HYV_API DSNInfoStruct {
 public:
  // Stores the arguments, clears the ownership bits and the owned pointers. Allocates
  // nothing and cannot fail.
  DSNInfoStruct(HWND hwndParent, uint16_t request, const char* driverName,
                const char* attributes, const SetupInfo* setupInfo, uint16_t infoCount);
  ~DSNInfoStruct();
  DSNInfoStruct(const DSNInfoStruct&) = delete;
  DSNInfoStruct& operator=(const DSNInfoStruct&) = delete;

  // Loads the record from the attribute string, the profile and the defaults, and
  // finishes a remove or a silent request. Nonzero on success; then *showDialog is 1
  // when the caller is to open the sheet, 0 when the request is finished.
  unsigned int config(uint16_t* showDialog);

  HWND hwndParent;
  uint16_t request;
  const char* driverName;   // borrowed
  const char* attributes;   // borrowed, or owned with dsnOwnsAttributes
  const SetupInfo* setupInfo;  // borrowed (setupInfoTable), or owned with dsnOwnsTable
  uint16_t infoCount;
  char** values;            // owned array of infoCount owned texts; null slot: no value
  // Owned array of infoCount owned texts (or null): the value a row got from the
  // profile, where the row was stored there; a row whose value still equals it is not
  // written again, so that its stored bytes stay (values longer than the value buffer,
  // empty entries). A write forgets the rows it wrote.
  char** storedValues;
  char* givenDsn;           // owned; the name the attribute string gave ("" for none)
  char* dsnName;            // owned; the current name
  WvPropertySheet* sheetState;  // borrowed while the sheet runs
  // Owned: the profile as the load of a request that opens the sheet read it, kept for
  // the sheet to take (so that opening reads the file once); null once taken
  // (profileAccessClose frees it).
  ProfileAccess* loadAccess;
  WvAboutDlgAnimate aboutAnimation;
  WvErrorList* errorList;   // owned with dsnOwnsErrorList
  uint32_t flags;
};

// The value slot of the first row with this control id, or null. Owned by the record.
HYV_API const char* BaseGetInfoValue(DSNInfoStruct* record, uint16_t controlId);
// Stores a copy of text in the slot of the first row with this control id. 0 on
// success; 1 when no row matches (nothing changed) or the copy cannot be allocated
// (the slot then holds no value).
HYV_API WvStatus BaseSetInfoValue(DSNInfoStruct* record, uint16_t controlId, const char* text);

// Writes the record to the profile: checks the name and every value, removes the old
// section after a rename, registers the data source and writes one entry per row with
// a value, keeping the section's other entries. 1 when written, 0 otherwise.
HYV_API unsigned int SetDSNAttributes(DSNInfoStruct* record);
