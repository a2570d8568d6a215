// The file a write of the sheet went to, for the status line ("Saved to <file>").
// Threads: the sheet's thread, after a write (nothing else holds the profile then).
#pragma once
#include <string>

// The path of the file that "ODBC.INI" means in the current configuration mode, or ""
// when it cannot be told.
std::string profileFileOfWrites();
