// The file a write of the sheet went to, for the status line ("Saved to <file>").
// Threads: the sheet's thread, after a write (nothing else holds the profile then).
#pragma once
#include <string>

// The path of the file that "ODBC.INI" means in the current configuration mode, or ""
// when it cannot be told.
std::string profileFileOfWrites();

// Why this process may not write that file, or "" when it may (or when the file cannot
// be told: the write then says why it failed). A write replaces the file through a new
// file and a lock file beside it, so the directory must be writable as well as the file
// (and the lock file, when it exists). Checked with the effective ids, nothing opened.
std::string profileWriteRefusal();
