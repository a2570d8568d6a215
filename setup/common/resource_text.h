// Texts from the resource library's string table.
#pragma once
#include <cstddef>
#include <cstdint>

// Loads string id (its low 16 bits) of resourceModule into out, which must hold the
// whole text (at most 511 bytes and a NUL). Returns the length, or 0 with the empty
// text in out when the entry is missing or empty.
uint16_t loadResourceText(char* out, unsigned int id);
// Same, cut to fit outSize bytes (always NUL-terminated): for fixed buffers such as the
// page titles (16 bytes) and the caption (32 bytes). Returns the length stored.
uint16_t loadResourceText(char* out, size_t outSize, unsigned int id);
// Copies text into out of outSize bytes, cut at a character boundary so that it fits
// (always NUL-terminated). Returns the length stored.
size_t copyTextCut(char* out, size_t outSize, const char* text);
