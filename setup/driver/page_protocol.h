// What the four pages of the sheet share: finding a page's record and the sheet object,
// the saveOk flag, the help command, and the Test Connect command. All on the sheet's
// thread.
#pragma once
#include "hyvsetup/dsn_info.h"
#include "kqutl16/property_sheet.h"
#include "winui/winuser.h"

// Help context ids of the pages' help commands.
enum : ULONG_PTR {
  helpSheet = 500,  // the sheet as a whole: its pages and keys (F1 on the About page)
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
// result (PSNRET_NOERROR, or refusalResult's).
void applyThenWrite(HWND page, DSNInfoStruct* record, WPARAM saveCommand);

// The notifications of a page other than the General page that saves with its own
// command (Advanced, Bind): PSN_SETACTIVE and PSN_RESET set saveOk (Apply Now follows the
// user's edits, not the page shown), PSN_KILLACTIVE tries a refused save again,
// PSN_APPLY saves and has the General page write, PSN_HELP sends the help command.
BOOL notifySavingPage(HWND page, DSNInfoStruct* record, const NMHDR* n, WPARAM saveCommand, WPARAM helpCommand);

// WM_NOTIFY and WM_COMMAND of a page go to its handlers with its record; a page without
// a record (its creation failed) leaves them unhandled. Other messages: FALSE.
using PageNotifyHandler = BOOL (*)(HWND page, DSNInfoStruct* record, const NMHDR* n);
using PageCommandHandler = BOOL (*)(HWND page, DSNInfoStruct* record, WPARAM wParam);
INT_PTR routeToPageHandlers(HWND page, UINT message, WPARAM wParam, LPARAM lParam, PageNotifyHandler onNotify,
                            PageCommandHandler onCommand);

// The help file named after the resource library: "<dir>/hyvsetupR.rsc" gives
// "<dir>/hyvsetup.HLP"; a name whose character before its dot and three-letter extension
// is not an upper-case R or S has its last three characters replaced by "HLP". Written
// into out (256 bytes).
void helpFileName(const char* moduleFileName, char* out, size_t outSize);
// Opens the page's help topic (HELP_CONTEXT) in the help file of the resource library.
void openHelp(HWND page, ULONG_PTR contextId);

// Applies the sheet through its frame's Apply Now command for a command that needs the
// data source written (Test Connect, Bind Packages). The write is not the user's apply:
// edits that were pending stay pending (Apply Now stays lit) and Cancel undoes the write.
// True when the data source was written.
bool applyForCommand(HWND page, HWND frame);

// The Test Connect command of every page: applies the sheet (applyForCommand), runs the
// test on the record, reports success (in a message box and on the status line), and
// allows a page change.
void runTestConnectCommand(HWND page, HWND frame);

// Records the page's window in its own page record (the one whose dialogProc is
// procedure), where the other pages find it. Nothing outside a sheet.
void registerPageWindow(HWND page, DSNInfoStruct* record, DLGPROC procedure);

// While a page fills its controls from the record (WM_INITDIALOG), the changes the
// controls report are not the user's edits. One scope at a time, on the sheet's thread.
struct FillingControls {
  FillingControls();
  ~FillingControls();
  static bool active();
};

// Tells the sheet that the user edited the page (PSM_CHANGED, which enables Apply Now)
// when the command is a change notification of a setting control: EN_CHANGE of an edit
// box or the name box, CBN_SELCHANGE of a list, BN_CLICKED of a check box or radio
// button. Changes made while the page fills its controls are not edits. A key refused at
// an edit box's limit (EN_MAXTEXT) is told on the status line, naming the setting
// ("QueryBlockSize takes at most 2 characters").
void reportEdit(HWND page, DSNInfoStruct* record, WPARAM command);

// PSN_KILLACTIVE of a page after a refused save (saveOk 0): the save's checks are made
// again — the page's own save command, then the General page's checks — so that a mended
// field lets the page go without a detour. Nothing is written: the edits stay pending
// for OK or Apply Now. True when saveOk is then 1.
bool retryRefusedSave(HWND page, DSNInfoStruct* record, WPARAM saveCommand);

// After a refused write: the control that holds the refused value gets the focus. On
// the General page at once; on another page (created or not) when the refusal is
// answered by refusalResult, which shows that page.
void focusRefusedField(HWND generalPage, DSNInfoStruct* record, int controlId);
// The message result of a PSN_APPLY whose save was refused: PSNRET_INVALID (the sheet
// shows the refusing page), or, when the refused field lies on another page, that page
// is shown with the field focused and the result is PSNRET_INVALID_NOCHANGEPAGE.
LONG_PTR refusalResult(HWND page, DSNInfoStruct* record);

// Reads the controls of every other page that exists into the record (before the
// General page saves its own and writes), so that a write always carries every page's
// edits, whichever page asked for it.
void saveOtherPages(HWND generalPage, DSNInfoStruct* record);

// Whether the General page's last write of the data source succeeded (reset at the start
// of each write): how the Bind button learns whether the apply it asked for wrote.
bool lastWriteSucceeded();
void setLastWriteSucceeded(bool succeeded);
// Whether the General page wrote in the apply round now running (it is applied first,
// and its write carries every page): the other pages' applies then write no more.
bool applyRoundWritten();
void setApplyRoundWritten(bool written);
