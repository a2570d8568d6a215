// The record of received command lines, <home>/.hyvstandin/received.log: one line per
// CallInterface call, the command exactly as received with bytes outside 0x20-0x7E and
// the backslash written as \xNN (a line of 1024 bytes or more is recorded with its
// first 1023). Tests read it to see the exact lines a caller sent.
//
// Appends are single writes; any thread may call.
#pragma once
#include <cstddef>

// Appends command (at most length bytes) to the log of home; a log that cannot be
// written is skipped silently, as it is no part of the request.
void recordReceivedLine(const char* home, const char* command, size_t length);

// The escaped form of length bytes of text into out (4 * length + 1 bytes).
void escapeForLog(const char* text, size_t length, char* out);
