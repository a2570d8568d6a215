// standin_results.h: the result codes of the stand-in server client and bind libraries,
// and the files they keep in the home directory.
//
// Every code here has a record in the server's error message files (HYVRES.ERR for -1
// to -399, HYVNET.ERR for -651 to -1198, HYVMF.ERR for -3001 to -4998 and -30000 to
// -31999), built from standins/messages/*.txt; the tokens a code leaves in the session
// block fill the record's %s insertion points in order, as listed beside each code.
//
// Files, all under <home>/.hyvstandin/ where <home> is the caller's home directory (the
// profile callback's "homepath" at logon, the connection parameters' home path in a
// bind request):
//   users         who may log on: one line per user, "USER:SALT:HASH" (SALT 16 bytes and
//                 HASH 32 bytes, lower-case hex; HASH is PBKDF2-HMAC-SHA-256 of the
//                 password with SALT and 10000 iterations). Blank lines and lines that
//                 begin with '#' are ignored; any other malformed line refuses every
//                 logon. Written by the hyvstandin-user tool.
//   packages      the package catalogue: one line per bound package,
//                 "location=L collection=C package=P owner=O ..." (see package_catalogue.h).
//   received.log  every command line CallInterface received, one per line, bytes outside
//                 0x20-0x7E and the backslash written as \xNN.
//
// Plain constants; no state. Any thread may use them.
#pragma once
#include <cstdint>

enum HyvStandinResult : int32_t {
  // HYVRES.ERR
  hyvResRequestUnknown = -101,      // request code
  hyvResRequestLength = -102,       // request code, length given, length expected
  hyvResRequestField = -103,        // request code, field offset, what is wrong
  hyvResArgument = -104,            // function, argument number, what is wrong
  hyvResFunctionUnavailable = -105, // function
  hyvResSessionAlreadyOpen = -110,  // user id of the open session
  hyvResNoSession = -111,           // function
  hyvResSessionDamaged = -112,      // state word in hex
  // HYVNET.ERR
  hyvNetServerNameMissing = -700,   // (none)
  hyvNetProtocolUnsupported = -701, // protocol code given
  // HYVMF.ERR, -3001 to -4998
  hyvMfHomeUnusable = -3002,        // what is wrong
  hyvMfCommandMalformed = -3101,    // offset in the command line, what is wrong
  hyvMfCommandOutOfOrder = -3102,   // request received, request expected
  hyvMfValueInvalid = -3103,        // value, option
  hyvMfPackageExists = -3104,       // package, collection, location
  hyvMfParamsInvalid = -3105,       // field offset, what is wrong
  hyvMfCatalogueUnusable = -3106,   // what is wrong
  hyvMfValueMismatch = -3107,       // option, value, value of the DEFAULT request
  // HYVMF.ERR, -30000 to -31999
  hyvMfSecurityRefused = -30100,    // user id
  hyvMfUserRegisterUnusable = -30101, // what is wrong
};

// Every code above, for tests that check the message files.
inline constexpr int32_t hyvAllStandinResults[] = {
    hyvResRequestUnknown, hyvResRequestLength, hyvResRequestField, hyvResArgument,
    hyvResFunctionUnavailable, hyvResSessionAlreadyOpen, hyvResNoSession,
    hyvResSessionDamaged, hyvNetServerNameMissing, hyvNetProtocolUnsupported,
    hyvMfHomeUnusable, hyvMfCommandMalformed, hyvMfCommandOutOfOrder, hyvMfValueInvalid,
    hyvMfPackageExists, hyvMfParamsInvalid, hyvMfCatalogueUnusable, hyvMfValueMismatch,
    hyvMfSecurityRefused, hyvMfUserRegisterUnusable,
};
