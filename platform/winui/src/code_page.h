// The mapping from a locale's codeset name to the layer's code page, and the reading of
// the environment's locale (code_page_names.cpp). Hidden in the library: its tests
// compile that file in. Pure functions (the environment read uses newlocale, never the
// process's locale), any thread.
#pragma once

#include "winui/windows.h"

// The code page of a codeset name as nl_langinfo(CODESET) spells it ("UTF-8",
// "SHIFT_JIS", "GB18030", "BIG5-HKSCS", "EUC-KR", ...). Compared without regard to case,
// '-', '_' and '.'; unknown or null names are single-byte.
WinuiCodePage winuiCodePageFromCodeset(const char* codeset);

// The code page of the environment's locale (LC_ALL, LC_CTYPE, LANG), read now without
// caching. When the C library cannot load that locale, the codeset part of its name
// (after '.', before '@') is used, so that a locale that is named but not installed
// still tells its code set.
WinuiCodePage winuiCodePageFromEnvironment();
