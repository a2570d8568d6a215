// Checks of a logon request block as the setup library fills it: the constant fields,
// the text fields (terminated within their width, zero after the text), the address
// fields and every reserved byte.
//
// Pure function over a caller-owned copy of the block; any thread may call it.
#pragma once
#include "hyvsetup/server_client_interface.h"
#include "server_messages.h"

// True when the block is well formed; otherwise fills refusal (hyvResRequestField with
// the offset and what is wrong, or hyvNetProtocolUnsupported) and returns false.
bool checkLogonRequest(const HyvLogonRequest& request, Refusal& refusal);

// The length of a text in a field of width bytes: up to its terminator, or width when
// it fills the field. zeroAfter tells whether every byte after the text is 0.
size_t fieldTextLength(const char* field, size_t width, bool& zeroAfter);
