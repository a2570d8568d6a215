// The subset of the Win32 window and module API that the setup library calls, under
// the platform's names and numbers, implemented by libwinui.so on Linux.
//
// The basic types (HWND, WORD, DWORD, BOOL, HINSTANCE, LPCSTR, ...) are those of
// unixODBC's <sqltypes.h>, so that the ODBC headers and this one agree. Everything
// declared here may be called from any thread unless a function says otherwise; the
// module and resource tables are guarded by a lock of their own.
#pragma once

#include <sqltypes.h>
#include <cstddef>
#include <cstdint>

#include "winui/export.h"

typedef HINSTANCE HMODULE;
typedef unsigned int UINT;
typedef unsigned char BYTE;
typedef void* FARPROC;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#define MAX_COMPUTERNAME_LENGTH 15

// GetLastError codes that the functions below set.
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_DATA 13
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

extern "C" {

WINUI_API DWORD GetLastError(void);
WINUI_API void SetLastError(DWORD code);

// --- Modules -----------------------------------------------------------------------
// A module handle is an opaque tagged id in the layer's module table, never a raw
// pointer: a shared object (loaded by LoadLibraryA or registered from an address
// inside it) or a resource file (loaded by winuiLoadResourceFile).

// Loads a shared object by path (dlopen, RTLD_NOW | RTLD_LOCAL). A name without a
// slash is looked up on the system's library path only, never in the current
// directory. Null on failure.
WINUI_API HMODULE LoadLibraryA(LPCSTR path);
// Drops one LoadLibraryA reference (the object is unloaded with the last one), or
// releases a resource module like winuiFreeResourceFile. FALSE with
// ERROR_INVALID_HANDLE for a registered object (it holds no reference) and for
// anything that is not a module.
WINUI_API BOOL FreeLibrary(HMODULE module);
// A symbol of a shared object loaded by LoadLibraryA; null for every other kind.
WINUI_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// The path of the module's file. Copies at most size - 1 bytes and a NUL; returns
// the number of bytes copied without the NUL, or size when the path was cut (with
// ERROR_INSUFFICIENT_BUFFER), or 0 for a handle that is not a module. A null module
// means the main program.
WINUI_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// The handle of the already loaded shared object that contains the address (the way
// a library finds its own module handle at load time). It does not load anything or
// add a reference. Null when no loaded object contains the address.
WINUI_API HMODULE winuiModuleFromAddress(const void* address);

// --- Resource files ----------------------------------------------------------------
// Loads and parses a resource file (string table and dialog templates; the format is
// described in resources/FORMAT.md). On a malformed or unreadable file it returns
// null and, when error is not null, writes "PATH:LINE: reason" (bounded by
// errorSize) there. Never crashes on any input.
WINUI_API HMODULE winuiLoadResourceFile(const char* path, char* error, size_t errorSize);
// Same, from text in memory (name is used in error messages only).
WINUI_API HMODULE winuiLoadResourceText(const char* name, const char* text, size_t length,
                                        char* error, size_t errorSize);
WINUI_API BOOL winuiFreeResourceFile(HMODULE module);

// The string-table entry id (low 16 bits) of a resource module. Copies at most
// size - 1 bytes and a NUL (a cut text ends on a UTF-8 character boundary); returns
// the number of bytes copied without the NUL, 0 when the entry is missing or empty,
// the module is not a resource module, or size is 0.
WINUI_API int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// --- Desktop, code page, computer name -------------------------------------------
// The desktop window: a fixed handle of the layer's own that is not a dialog.
WINUI_API HWND GetDesktopWindow(void);

// True when the byte is a lead byte of the system's double-byte code page. The system
// code page (os/code_page.h) is the codeset of the environment's locale (LC_ALL /
// LC_CTYPE / LANG), read without changing the process's own locale; UTF-8 and
// single-byte code sets have no lead bytes.
WINUI_API BOOL IsDBCSLeadByte(BYTE value);

// Computer name as a NetBIOS name: the first label of the host name, cut to 15
// characters, in capitals. *size holds the buffer size on entry and the length
// without the NUL on success; FALSE with ERROR_BUFFER_OVERFLOW and the needed size
// when the buffer is too small, FALSE when there is no host name.
WINUI_API BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

}  // extern "C"

// For tests: makes GetComputerNameA use this host name instead of gethostname's
// (null restores the real one; an empty text behaves as no host name).
WINUI_API void winuiSetHostNameForTesting(const char* hostName);
