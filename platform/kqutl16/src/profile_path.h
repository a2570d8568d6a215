// Which file "ODBC.INI" means, as the installer resolves it, and its real path.
//
// The installer's own resolution (_odbcinst_UserINI / _odbcinst_SystemINI; iODBC's
// documented rules under iODBC) is asked for the current configuration mode: system data sources go to the system file, user
// data sources to the user file, and the mode that covers both writes the user file
// when it can be opened for appending, else the system file (reads search the user
// file first, then the system file). An installer without these functions cannot
// resolve the file; the path its documentation gives ($ODBCINI or the account's home
// directory's .odbc.ini; $ODBCSYSINI/odbc.ini or /etc/odbc.ini) is then only used to
// lock. Thread-safe (no state of its own).
#pragma once
#include <cstddef>

#include "kqutl16/installer.h"

namespace kqutl16 {

enum class ProfilePathSource { installer, documented };

// The file a write of the current mode goes to (not yet a real path). Returns false
// when no path can be named at all.
bool profileWritePath(char* out, size_t size, ProfilePathSource* source);
// The files a read of the current mode searches, in order (1 or 2). Returns 0 when the
// installer cannot resolve them.
int profileReadPaths(char (*out)[kInstallerPathSize], int max);

// The real path of path: symbolic links and "." / ".." resolved; a file that does not
// exist yet is named by the real path of its directory and its own name (for a dangling
// symbolic link: of the file it points to, which is then made there, the link kept).
// False (errno set) when neither resolves.
bool profileRealPath(const char* path, char* out, size_t size);

}  // namespace kqutl16
