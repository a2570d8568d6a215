// Logon to and logoff from the server through the server client library: the logon
// request block, the call, and the report of a refused logon.
//
// The password lives only as long as the logon call: the request block and its copy of
// the password are cleared as soon as the call returns, and the password is never
// logged or shown. The caller owns (and clears) its own buffers.
// Threads: the property sheet's thread, inside the modal logon dialog.
#pragma once
#include <cstdint>

#include "driver/server_client.h"

// Fills request (cleared first) for the user id and password (null counts as empty; at
// most 64 bytes of each) from params and the data source's Location, and converts the
// home path into homeUcs2 (hyvHomePathUnits units), whose address the request carries.
void buildLogonRequest(const char* userId, const char* password, const HyvConnectionParams& params,
                       HyvLogonRequest* request, uint16_t* homeUcs2);

// Builds ConnectionParams afresh and logs on. 0 when the server session is open; 1
// after a refusal, which has been logged off and shown in a message box owned by owner
// (the server's message text, caption string 20163). Also 1, without a message, when
// the server client library is not loaded.
int logonToServer(const char* userId, const char* password, HWND owner);

// Ends the server session; the result is the library's and nobody examines it.
int32_t logoffServer();
