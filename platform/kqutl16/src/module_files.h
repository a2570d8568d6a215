// Private to the utility library: the file-name rules of module and resource-library
// loading, kept apart so that they can be tested without loading anything. Pure
// functions on the caller's buffers (isRegularFile asks the file system); any thread.
#pragma once
#include <cstddef>

// Splits a path at its last '/': the directory without the trailing slash ("/" for a
// file in the root, "" for a bare name) and the file name. False when either part
// does not fit its buffer (both are empty then).
bool splitPath(const char* path, char* directory, size_t directorySize, char* fileName,
               size_t fileNameSize);

// The resource file that belongs to a module file name: the name without a leading
// "lib" and without its extension (".so" and any version after it, else the text from
// the last '.'), followed by "R.rsc". "libhyvsetup.so" -> "hyvsetupR.rsc". False when
// nothing remains of the name or the result does not fit.
bool resourceFileNameForModule(const char* moduleFileName, char* out, size_t size);

// The shared-library file name for a library name given without extension:
// "memr16xo" -> "libmemr16xo.so". False for an empty name, a name with a '/', or a
// result that does not fit.
bool libraryFileName(const char* name, char* out, size_t size);

// Joins directory and file name with a '/'. False when it does not fit.
bool joinPath(const char* directory, const char* fileName, char* out, size_t size);

// True when path names an existing regular file.
bool isRegularFile(const char* path);
