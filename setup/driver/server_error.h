// The server's error messages: the text shown for a refused logon, built from the
// server's error message files (fixed 82-byte records in the home directory) and the
// message tokens the server client library left in serverSession, and the safe
// insertion of texts into a format that comes from a file.
//
// The caller owns every buffer. Runs on the property sheet's thread (it reads the
// process-wide serverSession).
#pragma once
#include <cstddef>
#include <cstdint>

#include "driver/server_client.h"

// Width of one record of an error message file.
inline constexpr size_t serverErrorRecordLength = 82;

// Which file and record hold the message of a result code. False for a code without a
// file (then the fallback text is used).
bool serverErrorRecord(int32_t code, const char** fileName, long* record);

// The message of code into out (outSize bytes, always NUL-terminated): the record's text
// with its trailing blanks cut and its insertion points filled with the tokens of
// serverSession, or, when no record can be read, string 666 of the resource library with
// the code as its first insertion text. Only params' home path is used.
void formatServerError(int32_t code, const HyvConnectionParams* params, char* out, size_t outSize);

// Writes format into out (outSize bytes, always NUL-terminated, cut to fit) with each of
// the first textCount "%s" replaced by the next text (a null text counts as empty) and
// "%%" by "%". Every other conversion, and a "%s" beyond the last text, is copied as
// it stands: the format may come from a file and must not be able to read or write
// anything but the given texts. Returns the length written.
size_t formatInsertions(const char* format, const char* const* texts, size_t textCount, char* out,
                        size_t outSize);
