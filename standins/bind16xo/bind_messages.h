// The texts of the bind library's output buffer: the server's message format of a
// refusal code (from the same sources as the error message files), the informational
// texts of accepted requests, and the bounded write into the caller's buffer.
//
// Constant tables and pure functions; any thread may call them.
#pragma once
#include <cstdint>

#include "server_messages.h"

// The message format of a result code, or null when it has none.
const char* bindMessageFormat(int32_t code);

// Writes the refusal's message with its tokens (or, for a code without a message,
// "HYV" and the code) into output: at most 255 bytes and a NUL.
void writeRefusalText(const Refusal& refusal, char* output);

// Writes the format with the tokens into output: at most 255 bytes and a NUL.
void writeOutputText(const char* format, const char* const* tokens, size_t count, char* output);
