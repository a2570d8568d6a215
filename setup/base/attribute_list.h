// The two steps that prepare an attribute list for the parser: its scanned length, and
// the removal of a parenthesised second element that configure and remove requests may
// carry. Pure functions over the caller's bytes; safe on any thread.
#pragma once
#include <cstddef>

constexpr size_t kScanLimit = 2048;

// The number of bytes in front of the list's closing double NUL, found among the
// positions 0 to kScanLimit - 1; kScanLimit when there is none.
size_t scannedLength(const char* list);

// When the list's second element begins with '(' and its last character is ')', *copy
// receives a new list (ramAlloc, the caller frees it) without that element, ending in a
// double NUL, and *length the reduced length; otherwise both are left alone. The
// element counts only when its terminating NUL lies within the scanned bytes, so neither
// the scan nor the copy reaches past them. Returns false only when the copy cannot be
// allocated.
bool dropParenthesisedElement(const char* list, size_t* length, char** copy);
