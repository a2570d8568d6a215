// Operating-system services: resource-library and module loading, files, names,
// dates. All functions are safe to call from any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sqltypes.h>
#include "kqutl16/export.h"

// Loads the resource library that belongs to module (the setup library): the file
// "<name>R.rsc", where <name> is the module's file name without a leading "lib" and
// without its extension, looked up in the module's own directory, then in the system's
// data directories (<libdir>/hyvsetup of the install prefix). Never the current
// directory. flags must be 1. On success *handle is the loaded resource module and
// *cookie says what to undo; on failure *handle is null. A malformed resource file is
// reported on standard error with its line and treated as missing.
// Returns 0 on success, 1 on failure.
KQ_API WvStatus bosLoadResourceDLL(HINSTANCE module, int flags, HINSTANCE* handle, DWORD* cookie);
// Releases what bosLoadResourceDLL loaded and clears *handle and *cookie. Harmless on
// a null handle.
KQ_API WvStatus bosFreeResourceDLL(HINSTANCE* handle, DWORD* cookie);

// Loads the shared library "lib<name>.so": first from the directory of this utility
// library (which an installation puts beside the setup library), then from the system's
// library path. Never the current directory; a name with a slash is refused.
// flags must be 0. Null on failure.
KQ_API HINSTANCE bosLoadLibrary(const char* nameWithoutExtension, int flags);

// The directory (without a trailing slash) and the file name of module's file, each
// into a buffer of 260 bytes. Returns 0 on success, 1 on failure (both empty then).
KQ_API WvStatus getDllFileNameAndDirectory(HINSTANCE module, char* directory, char* fileName);

// Files. A handle of 0 is "no file"; closing 0 is harmless.
typedef intptr_t BosFile;
// Opens path for reading (mode must be 0). 0 on success; 1 also for anything but a
// regular file (a directory, a FIFO, a device), which is refused without waiting.
KQ_API WvStatus bosFileOpen(const char* path, int mode, BosFile* handle);
// Reads up to count bytes at offset into buffer; *done receives the count read.
// 0 on success (also when fewer bytes than asked were there), 1 on error.
KQ_API WvStatus bosFileRead(BosFile handle, long offset, void* buffer, size_t count, size_t* done);
KQ_API WvStatus bosFileClose(BosFile handle);

// The modification date of the file as text "YYYY-MM-DD HH:MM" (local time) into
// dateText (at least 32 bytes), and its size in bytes. On failure the date text is empty
// and *size is left unchanged. Returns 0 on success, 1 on failure.
KQ_API WvStatus bosFileDateSize(const char* path, char* dateText, long* size);

// Splits path: name receives the file name without directory (at most 259 bytes and a
// NUL), ext receives the extension without the dot (at most 3 bytes and a NUL; empty
// when none). flags must be 0. Returns 0.
KQ_API WvStatus bosParseName(const char* path, char* name, char* ext, int flags);

// Local date and time.
struct os_time {
  uint16_t year;
  uint16_t month;   // 1-12
  uint16_t day;     // 1-31
  uint16_t hour;    // 0-23
  uint16_t minute;  // 0-59
  uint16_t second;  // 0-59
  uint16_t millisecond;
  uint16_t weekday;  // 0 = Sunday
};
KQ_API WvStatus bosdate(os_time* now);
