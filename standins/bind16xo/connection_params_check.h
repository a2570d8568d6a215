// Checks of the connection parameters that come with a bind request: the fixed words
// and texts, the protocol code, the server name, the home path, the workstation name of
// the session's logon, and every byte outside the named fields (all 0). Bytes after the
// terminator inside a text field are not checked.
//
// Pure function; any thread may call it.
#pragma once
#include "hyvsetup/server_client_interface.h"
#include "server_messages.h"

// True when params are as the logon of session left them; otherwise fills refusal
// (hyvMfParamsInvalid with offset and reason, hyvNetProtocolUnsupported,
// hyvNetServerNameMissing or hyvMfHomeUnusable) and returns false.
bool checkConnectionParams(const HyvConnectionParams& params, const HyvSessionBlock& session,
                           Refusal& refusal);

// The home path of params when it is terminated within its field, else null.
const char* connectionHomePath(const HyvConnectionParams& params);
