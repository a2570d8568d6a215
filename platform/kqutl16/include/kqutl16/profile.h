// Profile reader: "ODBC.INI" through the profile store's parse, other files through the
// ODBC installer.
#pragma once
#include "kqutl16/export.h"

// Reads key of section from the profile file ("ODBC.INI": the profile store's read of
// the installer's file; any other file, e.g. "ODBCINST.INI": the installer's
// SQLGetPrivateProfileString). An empty section name reads nothing. The result is always NUL-terminated within
// size bytes: the value when the entry exists and is not empty, else the default
// (cut to fit). Returns the length of what was stored. flags must be 0. size 0 stores
// nothing and returns 0; a null default counts as the empty text.
KQ_API int ntGetProfileString(const char* section, const char* key, const char* defaultValue,
                              char* out, int size, const char* file, int flags);
