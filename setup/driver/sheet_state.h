// What one running sheet knows of its data source in the profile: the section as the
// sheet found it when it opened, as the user's last OK or Apply Now left it, and as the
// sheet's last write left it.
//
// Some writes are not the user's apply: Test Connect and Bind Packages save the sheet
// first (the driver and the bind read the profile), and run inside an UnaskedWrite scope.
// Cancel undoes them: the section goes back to what the last apply left (or what the sheet
// found), in one commit of the profile store, after asking when another program changed
// the section since. Whether anything stays changed is then told by comparing the file
// with what the sheet found.
//
// Process-wide state for one sheet at a time, on the sheet's thread; the next sheet's
// sheetStateOpen starts it anew.
#pragma once
#include <string>

#include "driver/section_watch.h"
#include "winui/winuser.h"

class DSNInfoStruct;

// At the General page's WM_INITDIALOG: takes what the sheet found (the record's section
// under the name the request gave) from the profile read the record was loaded from,
// and closes that read; reads the file only when the record holds none.
void sheetStateOpen(DSNInfoStruct* record);
// An entry of the section as the sheet found it: Driver, a row's keyword or
// TranslationName; "\x01" when the section or the entry was missing.
std::string sheetFoundEntry(const std::string& key);

// The name under which the sheet's data source stands in the profile: the name it was
// opened with, then the name of each successful write.
const std::string& sheetNameInProfile();
// The section as the sheet last saw it in the file (when it opened, after each of its
// writes, or when the user took another program's values).
const SectionSeen& sheetSectionSeen();
void sheetSetSectionSeen(const SectionSeen& seen);

// After a successful write of the record: reads the section back. Outside an UnaskedWrite
// scope the write is the user's apply, which Cancel keeps.
void sheetStateWritten(const DSNInfoStruct* record);

// Before a save that replaces the data source name (the user agreed): reads its section
// whole, so that Cancel can put it back when the save turns out to be an unasked one.
void sheetNoteReplacing(const std::string& name);

// Writes made while a scope lives are undone by Cancel. One scope at a time.
struct UnaskedWrite {
  UnaskedWrite();
  ~UnaskedWrite();
  static bool active();
};

// True when a write that no apply asked for is still in the file.
bool sheetHasUnaskedWrites();

// At Cancel: when unasked writes remain, puts the section back as the last apply (or the
// opening) left it, and every data source that an unasked save replaced as the sheet found
// it, in one commit of the store; it asks first (owned by page) when another program
// changed the section since the sheet's last write. A failed restore is shown, naming what
// stays. Nothing to do otherwise.
void sheetRestoreUnaskedWrites(HWND page, const DSNInfoStruct* record);

// After the sheet closed: true when the file holds the data source as the sheet found it
// (the entries the sheet writes, under the name it was opened with).
bool sheetFileAsFound(const DSNInfoStruct* record);
// True when an OK or Apply Now wrote the data source.
bool sheetUserApplied();

// The sheet's entries of the record: Driver and the keywords of the record's rows.
std::vector<std::string> sheetOwnKeys(const DSNInfoStruct* record);
// The value of key in seen; "\x01" when the section or the entry is missing.
std::string seenValue(const SectionSeen& seen, const std::string& key);
