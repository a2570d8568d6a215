// What the four pages of the sheet share: finding a page's record and the sheet object,
// the saveOk flag, the help command, and the Test Connect command. All on the sheet's
// thread.
#pragma once
#include "hyvsetup/dsn_info.h"
#include "kqutl16/property_sheet.h"
#include "winui/winuser.h"

// Help context ids of the pages' help commands.
enum : ULONG_PTR {
  helpGeneralPage = 505,
  helpAdvancedPage = 507,
  helpBindPage = 10141,
};

// The record a page stored as its window pointer.
DSNInfoStruct* pageRecord(HWND page);
// At WM_INITDIALOG: the record from the page descriptor (lParam), stored as the page's
// window pointer. Returns it.
DSNInfoStruct* adoptRecord(HWND page, LPARAM initParam);
// The sheet the record runs in, or null when the page runs as a plain modal dialog.
WvPropertySheet* sheetOf(DSNInfoStruct* record);
void setSaveOk(DSNInfoStruct* record, bool ok);
bool saveOk(DSNInfoStruct* record);
// Sets the message result of a notification.
void setResult(HWND page, LONG_PTR result);

// The General page's window (it stores it in the first page record when it becomes
// active), or null outside a sheet.
HWND generalPageWindow(DSNInfoStruct* record);
// PSN_APPLY of a page other than the General page: sends the page its own save command;
// when that worked, has the General page write the data source. Sets the page's message
// result (PSNRET_NOERROR or PSNRET_INVALID).
void applyThenWrite(HWND page, DSNInfoStruct* record, WPARAM saveCommand);

// The help file named after the resource library: "<dir>/hyvsetupR.rsc" gives
// "<dir>/hyvsetup.HLP"; a name whose character before its dot and three-letter extension
// is not an upper-case R or S has its last three characters replaced by "HLP". Written
// into out (256 bytes).
void helpFileName(const char* moduleFileName, char* out, size_t outSize);
// Opens the page's help topic (HELP_CONTEXT) in the help file of the resource library.
void openHelp(HWND page, ULONG_PTR contextId);

// The Test Connect command of every page: applies the sheet through its frame's Apply
// Now command, runs the test on the record, reports success, and allows a page change.
void runTestConnectCommand(HWND page, HWND frame);
