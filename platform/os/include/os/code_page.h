// Code pages: what the system's byte text is (single-byte, UTF-8 or one of the
// double-byte pages), read from the environment's locale, and the tables that go with
// each page (lead bytes, the character set a converter reads it with).
//
// The system code page is read once, at first use, from LC_ALL / LC_CTYPE / LANG without
// changing the process's own locale (code_page_override.h lets a test set it instead).
// Every function may be called from any thread; the mapping functions are pure.
#pragma once

#include "os/export.h"

// The system's code page as the libraries understand it.
enum OsCodePage : int {
  osCodePageSingleByte = 0,  // no lead bytes (ASCII, Latin-n, ...)
  osCodePageUtf8 = 1,        // UTF-8: no lead bytes in the double-byte sense
  osCodePageShiftJis = 2,    // lead bytes 0x81-0x9F, 0xE0-0xFC
  osCodePageGbk = 3,         // lead bytes 0x81-0xFE (GBK, GB18030 two-byte forms)
  osCodePageBig5 = 4,        // lead bytes 0x81-0xFE
  osCodePageEucKr = 5,       // lead bytes 0x81-0xFE (CP949 / UHC)
};

// The code page read from the environment's locale at first use, unless a test set one.
OS_API OsCodePage osSystemCodePage();

// The code page of a codeset name as nl_langinfo(CODESET) spells it ("UTF-8",
// "SHIFT_JIS", "GB18030", "BIG5-HKSCS", "EUC-KR", ...). Compared without regard to case,
// '-', '_' and '.'; unknown or null names are single-byte.
OS_API OsCodePage osCodePageFromCodeset(const char* codeset);

// The code page of the environment's locale (LC_ALL, LC_CTYPE, LANG), read now without
// caching. When the C library cannot load that locale, the codeset part of its name
// (after '.', before '@') is used, so that a locale that is named but not installed
// still tells its code set.
OS_API OsCodePage osCodePageFromEnvironment();

// True when the byte starts a two-byte character of a double-byte code page; UTF-8 and
// single-byte pages have no lead bytes.
OS_API bool osIsLeadByte(OsCodePage codePage, unsigned char value);

// The character-set name iconv converts a double-byte page's text with ("CP932",
// "GBK", "BIG5", "CP949"); null for the single-byte and UTF-8 pages.
OS_API const char* osDoubleByteCharset(OsCodePage codePage);
