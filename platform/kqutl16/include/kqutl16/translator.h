// The translator selection under the contract of the ODBC installer's SQLGetTranslator,
// whose unixODBC version is a stub that always fails: the translators registered in
// "ODBCINST.INI" are offered in the dialog manager's translator dialog.
//
// A translator is registered as a key of the section [ODBC Translators] and a section
// of its own name whose entry "Translator" is the path of its library:
//
//   [ODBC Translators]
//   Latin Table=Installed
//
//   [Latin Table]
//   Translator=/usr/lib/odbc/liblatin.so
//
// The buffers belong to the caller. Runs on the calling thread (a modal dialog).
#pragma once
#include <sqltypes.h>

#include "kqutl16/export.h"

// window owns the dialog. On input, name holds the translator to preselect: its first
// *nameOut bytes (at most nameMax - 1); an empty name preselects "No translator".
// *option is the option the dialog starts with.
//
// TRUE when the user confirmed a choice: for a translator, name and path receive its
// name and library path (NUL-terminated), *nameOut and *pathOut their lengths and
// *option the option typed; for "No translator", name and path become empty, both
// lengths 0 and *option 0. FALSE when the user cancelled, the dialog cannot be shown,
// an argument is null or a buffer size is 0, or memory runs out; the buffers are then
// unchanged.
//
// Registrations without a "Translator" path are not offered, nor are translators
// whose name or path would not fit the caller's buffers whole (a cut name or path would
// name another translator or file).
KQ_API BOOL wvGetTranslator(HWND window, LPSTR name, WORD nameMax, WORD* nameOut, LPSTR path,
                            WORD pathMax, WORD* pathOut, DWORD* option);
