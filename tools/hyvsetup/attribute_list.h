// Builds the attribute list handed to SQLConfigDataSource: "DSN=<name>", then each
// KEY=VALUE argument in order, each element NUL-terminated and the list closed by a
// second NUL.
//
// The list is one block from the utility library's allocator (ramAlloc); the caller
// owns it and releases it with ramFree. No state; any thread.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The list, or null when the block cannot be allocated (or its size would overflow).
// *size receives the number of bytes including both closing NULs.
char* buildAttributeList(const char* dsn, const char* const* pairs, int pairCount,
                         size_t* size);

// The same from the name and pairs held as std::strings.
char* buildAttributeList(const std::string& dsn, const std::vector<std::string>& pairs, size_t* size);
