// The parser of the resource-file format (resources/FORMAT.md). It reads bytes only
// within [text, text + length), accepts any bytes, and either returns the whole parsed
// file or nothing. Pure function of its input; any thread.
#pragma once

#include <cstddef>

#include "resource_data.h"

namespace winui {

// Limits of the format (documented in resources/FORMAT.md).
constexpr size_t kResourceMaxFileBytes = 1024 * 1024;
constexpr size_t kResourceMaxTextBytes = 4096;
constexpr int kResourceMaxControlsPerDialog = 256;
constexpr int kResourceMaxDialogs = 256;
constexpr int kResourceMaxId = 65535;
constexpr int kResourceMaxDialogCoordinate = 255;  // x, y, width and height of a dialog

enum class ParseResult { kOk, kMalformed, kOutOfMemory };

// Parses the file. On success *data receives a new ResourceData (release it with
// freeResourceData). On failure *data is null and, when error is not null and
// errorSize > 0, error receives "NAME:LINE: reason" (cut to errorSize - 1 bytes and
// NUL-terminated); line 0 stands for the file as a whole. name may be null.
ParseResult parseResourceText(const char* name, const char* text, size_t length,
                              ResourceData** data, char* error, size_t errorSize);

}  // namespace winui
