// The server's client software as the setup library sees it: loading the server client
// library and the bind library, the two process-wide records handed to them
// (ConnectionParams and serverSession), the workstation name, the home path, and the
// profile callback through which the server client library reads the data source's
// settings during a logon.
//
// The record layouts and entry-point types are those of
// hyvsetup/server_client_interface.h, the header both sides of the interface share, so
// that they agree byte for byte.
//
// Ownership: the records and the resolved entry points are process-wide and belong to
// this module; the libraries stay loaded until the process ends.
// Threads: everything here runs on the property sheet's thread, one sheet at a time per
// process, without locks.
#pragma once
#include <cstddef>
#include <cstdint>

#include "hyvsetup/server_client_interface.h"
#include "kqutl16/files.h"
#include "winui/windows.h"

// Module handles of the server client library and the bind library.
extern HINSTANCE serverLibrary;
extern HINSTANCE bindLibrary;

// The six resolved entry points; null until resolved.
struct ServerEntryPoints {
  HyvxopenFn hyvxopen;
  HyvxgetrcptFn hyvxgetrcpt;
  HyvxqutrcptFn hyvxqutrcpt;
  HyvSqlApiCallFn hyvSqlApiCall;
  HyvxinitnetFn hyvxinitnet;
  CallInterfaceFn callInterface;
};
extern ServerEntryPoints serverEntryPoints;

// The names the loader is given (without prefix and extension). They are variables so
// that a test can point the loader at a library that is missing or lacks entry points.
extern const char* serverClientLibraryName;
extern const char* bindLibraryName;

// Rebuilt at every logon and handed to every bind request.
extern HyvConnectionParams ConnectionParams;
// The session block of the server client library and the value of the logoff.
extern HyvServerSession serverSession;

// Loads both libraries (from the directory of the utility library, then the system's
// library path; never the current directory) and resolves their six entry points.
// 0 on success; 1 when a library or an entry point is missing (the entry points resolved
// so far stay stored). Nothing is ever unloaded.
WvStatus loadServerLibraries();

// Fills params: zeroes it, stores the constant words, "SYSTEM", the protocol code, the
// server name (readServerName), the workstation name and the home path. Returns 0.
WvStatus initConnectionParams(HyvConnectionParams* params);

// The workstation name (16 bytes with the terminator) into params: the computer name
// with every byte outside letters, lead bytes, digits and "@#$" replaced by '#', or the
// clock-based name when there is no computer name.
void makeWorkstationName(HyvConnectionParams* params);
// The two ways of making it, for makeWorkstationName and its tests. out holds 16 bytes.
// The computer name: the first length bytes of name (or up to its first NUL).
void workstationNameFromComputerName(const char* name, size_t length, char* out);
// "X" and the milliseconds since midnight of the time of day.
void workstationNameFromClock(const os_time& now, char* out);

// The directory of the setup library's file (without a trailing slash) into out, which
// holds 260 bytes; empty when it cannot be found. Returns 0.
WvStatus getHomePath(char* out);

// The data source's value of key (section sharedDsnName of profileFileName, default
// empty) into out, cut to outSize - 1 bytes.
int readDataSourceValue(const char* key, char* out, size_t outSize);

// The server the logon goes to: the data source's ServerName, or, when that is empty, its
// IpAddress. The protocol is always TCP/IP (the sheet offers no other, and the server
// name box is shown only for other protocols), where the server is the host at that
// address; without this, a data source made in the sheet could never be bound. Into out,
// cut to outSize - 1 bytes; returns the length.
int readServerName(char* out, size_t outSize);

// The callback handed to the server client library in the logon request. "homepath" in
// any case is answered with the home path and 0; "ServerName" as readServerName answers
// it (the default when both are empty); any other key with its value from the
// data source's section (sharedDsnName) of profileFileName, and the value's length.
// The answer always fits the *size bytes of out.
int32_t profileCallback(void* context, const char* key, char* out, int32_t* size,
                        const char* defaultValue);
