// Character stepping in the locale's code set, as the record's text handling needs it.
// Both functions depend only on the thread's code-page mode and the system's lead
// bytes; safe on any thread.
#pragma once
#include <cstddef>

// Byte length of the character that begins at text (never 0, and never more than the
// bytes before the terminator: a truncated multi-byte character counts as one byte).
size_t charLength(const char* text);
// True when the character at text is a space: C white space, or the double-byte
// ideographic space 0x81 0x40 of a double-byte code page.
bool isSpaceChar(const char* text);
