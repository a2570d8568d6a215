// Rewriting a profile file in place, crash-safe through a rollback journal beside it.
//
// A commit replaces the file by a rename, which hands the new file to the caller. Where
// the caller may write the file but is neither its owner nor root, that would take the
// file from its owner: such a commit rewrites the file in place instead. Before the file
// is touched, its current bytes go to "<path>.journal" (a header with their size and a
// hash, then the bytes), which is flushed to disk; then the new bytes are written over
// the file, which is cut to their size and flushed; then the journal is removed. A
// request that finds a journal (the writer died on the way) puts the journal's bytes
// back first; a journal that is not whole was cut before the file was touched, and is
// only removed. The caller holds the profile's lock throughout. Every file operation
// goes through the file-system table fs. Thread-compatible.
#pragma once
#include <sys/stat.h>

#include <cstddef>

#include "os/file_system.h"

struct ProfileStoreError;

namespace kqutl16 {

// Puts back what a journal of path holds, if there is one. False with error filled in
// when a journal exists that cannot be read or put back (the request must then stop).
bool profileJournalRecover(const OsFileSystem* fs, const char* path, ProfileStoreError* error);

// Writes bytes [0, newSize) read from the descriptor source over the file at path in
// place, keeping original (its current content, originalSize bytes) in the journal
// until the file is whole again. status is the file's status (the journal gets its
// group and mode). False with error filled in; the file is then as it was, or is put
// back by the next request.
bool profileJournalRewrite(const OsFileSystem* fs, const char* path, const struct stat& status, const char* original,
                           size_t originalSize, int source, size_t newSize, ProfileStoreError* error);

}  // namespace kqutl16
