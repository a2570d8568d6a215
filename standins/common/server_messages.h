// Server messages of the stand-ins: the tokens a refusal leaves in the session block,
// the insertion of tokens into a message format, and which error message file and
// record hold the message of a result code.
//
// Free functions over caller-owned buffers; any thread may call them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hyvsetup/server_client_interface.h"

// Writes up to five tokens into the session block's token field, 0xFF between them,
// the rest of the field zero. A token's 0xFF bytes become '?'; tokens that do not fit
// in the 70 bytes are cut. Also stores code as the block's lastResult.
void setMessageTokens(HyvSessionBlock* session, int32_t code, const char* const* tokens,
                      size_t count);

// Clears the token field and stores code as lastResult.
void clearMessageTokens(HyvSessionBlock* session, int32_t code);

// Replaces each "%s" of format by the next token (the empty text when there are no more
// tokens); every other byte is copied as it is. The result is cut to fit in size bytes
// with its NUL. Returns its length.
size_t insertTokens(const char* format, const char* const* tokens, size_t count, char* out,
                    size_t size);

// The error message file and record of a result code: HYVRES.ERR for -1 to -399 (record
// -1 - code), HYVNET.ERR for -651 to -1198 (-651 - code), HYVMF.ERR for -3001 to -4998
// (-3001 - code) and -30000 to -31999 (-29001 - code). False for any other code.
struct MessageRecordPlace {
  const char* fileName;
  int32_t record;
};
bool messageRecordFor(int32_t code, MessageRecordPlace& place);

inline constexpr size_t messageRecordSize = 82;

// A refusal being built: its code and up to five tokens (each cut to 71 bytes, more
// than the token field can hold in all).
struct Refusal {
  int32_t code;
  size_t count;
  char tokens[hyvMaxMessageTokens][72];
};

// Sets code and the tokens (null counts as empty). Returns code.
int32_t refuse(Refusal& refusal, int32_t code, const char* token1 = nullptr,
               const char* token2 = nullptr, const char* token3 = nullptr,
               const char* token4 = nullptr, const char* token5 = nullptr);

// The tokens as an array of pointers for setMessageTokens and insertTokens.
struct RefusalTokens {
  const char* items[hyvMaxMessageTokens];
};
RefusalTokens refusalTokens(const Refusal& refusal);

// Writes the refusal's tokens into the session block (when there is one); returns its code.
int32_t leaveRefusal(HyvSessionBlock* session, const Refusal& refusal);
