// The window part of the dialog manager: windows and controls, messages, dialogs from
// templates, modal loops, message boxes, help, property sheets and threads, under the
// Win32 names and numbers that the setup library's page procedures use.
//
// The model is headless: every window lives in a table of libwinui.so and is addressed
// by an opaque tagged handle (see windows.h); a handle the layer did not make is not a
// window and is never dereferenced. What the user sees and types comes from a display
// (winui/display.h): the terminal display, or the scripted display of the tests.
//
// Threads: windows belong to the thread that runs their modal loop. Window procedures
// are always called without any lock of the layer held. Other threads may change the
// text, enabled and visible state of controls (the About page's animation does); such a
// change never waits for the owner thread, and the display redraws it. Everything else
// is for the owner thread.
#pragma once

#include <cstdint>

#include "winui/windows.h"

typedef int32_t LONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* HFONT;
typedef void* HMENU;
typedef void* LPVOID;
typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID);
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
struct MEASUREITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemWidth, itemHeight;
  uintptr_t itemData;
};

#define LOWORD(l) (static_cast<WORD>(static_cast<uintptr_t>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF))
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>((static_cast<DWORD>(hi) << 16) | (static_cast<WORD>(lo))))
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_USER 0x0400
#define SC_CLOSE 0xF060

#define EM_SETLIMITTEXT 0x00C5
#define EM_LIMITTEXT 0x00C5
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501  // a key or paste was refused: the text would pass the box's limit

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#define BST_UNCHECKED 0
#define BST_CHECKED 1

#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_FINDSTRINGEXACT 0x0158
#define CBN_SELCHANGE 1
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// Property sheets.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)    // 1128
#define PSM_UNCHANGED (WM_USER + 109)  // 1133
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSBTN_OK 1
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSP_USETITLE 0x00000008
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
// Command ids of the sheet's own buttons.
#define IDAPPLY_NOW 0x3021
#define IDHELP_SHEET 9

// Window styles (the control kinds of a template map onto these).
#define WS_OVERLAPPED 0x00000000L
#define WS_TABSTOP 0x00010000L
#define WS_GROUP 0x00020000L
#define WS_DISABLED 0x08000000L
#define WS_VISIBLE 0x10000000L
#define WS_CHILD 0x40000000L
#define WS_POPUP 0x80000000L
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
#define BS_TYPEMASK 0x000FL
#define BS_VCENTER 0x0C00L
#define ES_CENTER 0x0001L
#define ES_MULTILINE 0x0004L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_NUMBER 0x2000L
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_RIGHT 0x0002L
#define SS_OWNERDRAW 0x000DL
// This layer's own: a label of several lines (broken at line feeds; help and message
// texts scroll by their first visible line).
#define SS_MULTILINE 0x2000L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONERROR 0x00000010L
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x00000040L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFMASK 0x00000F00L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L

// Window longs.
#define DWLP_MSGRESULT 0
#define DWL_MSGRESULT 0
#define DWLP_USER 16
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

struct PROPSHEETPAGEA;
typedef UINT (*LPFNPSPCALLBACKA)(HWND, UINT, PROPSHEETPAGEA*);
struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCSTR pszTemplate;  // MAKEINTRESOURCEA(template id)
  void* hIcon;
  LPCSTR pszTitle;     // used with PSP_USETITLE
  DLGPROC pfnDlgProc;
  LPARAM lParam;       // the page's application value, passed at WM_INITDIALOG
  LPFNPSPCALLBACKA pfnCallback;
  UINT* pcRefParent;
};
struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  void* hIcon;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
  const PROPSHEETPAGEA* ppsp;
};

extern "C" {

// --- Messages --------------------------------------------------------------------
// Calls the window's procedure at once, on the calling thread. 0 for a handle that is
// not a window.
WINUI_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WINUI_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of a dialog (what a dialog procedure's FALSE leads to).
WINUI_API LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// --- Windows and controls --------------------------------------------------------
// Creates a control (class "BUTTON", "EDIT", "STATIC", "COMBOBOX") as a child of parent.
// Coordinates are cells in the parent's client area.
WINUI_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR text, DWORD style, int x,
                               int y, int width, int height, HWND parent, HMENU idOrMenu,
                               HINSTANCE instance, LPVOID createData);
WINUI_API BOOL DestroyWindow(HWND window);
WINUI_API BOOL IsWindow(HWND window);
WINUI_API BOOL IsChild(HWND parent, HWND window);
WINUI_API HWND GetParent(HWND window);
WINUI_API HWND GetDlgItem(HWND dialog, int id);
WINUI_API int GetDlgCtrlID(HWND window);
WINUI_API BOOL SetWindowTextA(HWND window, LPCSTR text);
WINUI_API int GetWindowTextA(HWND window, LPSTR buffer, int size);
WINUI_API int GetWindowTextLengthA(HWND window);
WINUI_API BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
WINUI_API UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
WINUI_API BOOL EnableWindow(HWND window, BOOL enable);  // returns TRUE when it was disabled
WINUI_API BOOL IsWindowEnabled(HWND window);
WINUI_API BOOL ShowWindow(HWND window, int command);    // returns TRUE when it was visible
WINUI_API BOOL IsWindowVisible(HWND window);
WINUI_API BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
WINUI_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
WINUI_API UINT IsDlgButtonChecked(HWND dialog, int id);
WINUI_API HWND SetFocus(HWND window);  // returns the window that had the focus
WINUI_API HWND GetFocus(void);
WINUI_API HWND GetActiveWindow(void);
WINUI_API BOOL GetWindowRect(HWND window, RECT* rect);  // screen cells
WINUI_API BOOL GetClientRect(HWND window, RECT* rect);
WINUI_API BOOL ScreenToClient(HWND window, POINT* point);
WINUI_API BOOL ClientToScreen(HWND window, POINT* point);
WINUI_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
WINUI_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
WINUI_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
WINUI_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WINUI_API BOOL UpdateWindow(HWND window);

// --- Dialogs ---------------------------------------------------------------------
// Runs template id of the resource module modally; returns the EndDialog result, or -1
// when the dialog cannot be created (no such template, no display to show it on).
WINUI_API INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                                  LPARAM initParam);
WINUI_API BOOL EndDialog(HWND dialog, INT_PTR result);
// Shows a message box modally and returns the button pressed (IDOK, IDCANCEL, ...), or
// 0 when it cannot be shown.
WINUI_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
// Opens the help file's topic for the context id in a modal viewer. The help file is
// text: "TOPIC <id> <title>" lines start topics; everything up to the next TOPIC is the
// topic's text. FALSE when nothing could be shown.
WINUI_API BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);
// Runs a property sheet modally. Returns 1 when it was closed with OK, 0 when it was
// cancelled, -1 when it cannot be shown.
WINUI_API INT_PTR PropertySheetA(const PROPSHEETHEADERA* header);

// --- Status line (this layer's own) ----------------------------------------------
// Shows text as the transient result on the status line of the sheet or dialog that
// owns window (any window of it: a page, a control, the sheet or dialog itself). The
// text stays until the next key or click of the user, or until it is replaced; NULL or
// "" clears it, and the line shows the key hints of the focused control again. Line
// breaks and tabs show as blanks. FALSE when window is not a window.
WINUI_API BOOL WinuiSetStatusText(HWND window, LPCSTR text);

// --- Busy commands (this layer's own) --------------------------------------------
// For a command that runs long on the loop's thread (a connection test): draws the
// windows as they are now (the status text the command set shows) and tells, without
// waiting, whether the user pressed Esc since the last call. FALSE without a display.
WINUI_API BOOL WinuiBusyCancelRequested(void);

// --- Threads ---------------------------------------------------------------------
WINUI_API HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE routine,
                              LPVOID parameter, DWORD flags, DWORD* threadId);
WINUI_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
WINUI_API BOOL CloseHandle(HANDLE handle);
WINUI_API void Sleep(DWORD milliseconds);

}  // extern "C"
