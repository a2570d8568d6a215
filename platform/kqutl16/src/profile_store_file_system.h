// Opening a profile store over a file-system table of the caller's. The exported
// profileStoreOpenFile opens it over the POSIX table; code linked with this library's
// objects (its tests) can put another table under the store, one that fails or loses
// what a power cut would. The table must outlive the store.
#pragma once

#include "kqutl16/profile_store.h"
#include "os/file_system.h"

namespace kqutl16 {

// As profileStoreOpenFile, with every file operation of the store (its lock, journal,
// reads and commits) going through fs.
ProfileStatus profileStoreOpenFileOn(const OsFileSystem* fs, const char* path, ProfileStore** store,
                                     ProfileStoreError* error);

}  // namespace kqutl16
