// The values of the bind requests as the stand-in server accepts them.
//
// Names (locations, collections, owners, authorisation ids) are 1 to 128 bytes of ASCII
// letters, digits and _ @ # $; a package name is 1 to 8 such bytes. The options with a
// fixed vocabulary take exactly one of its words:
//   /resourcerelease  COMMIT DEALLOCATION
//   /stringdelimiter  SINGLE_QUOTE DOUBLE_QUOTE
//   /decimaldelimiter COMMA PERIOD
//   /decimalprecision 15 31
//   /isolationlevel   CURSOR_STABILITY REPEATABLE_READ CHANGE ALL NO_COMMIT
//   /dynamicsections  a decimal number from 1 to 999 (digits only)
//   /defaultchar      SYSTEM_DEFAULT SBCS MBCS DBCS
//   /action           ADD REPLACE
// The DEFAULT request names its package twice (/package and /d), and the BIND and CLEAN
// requests must name the DEFAULT request's package and BIND its location.
//
// Pure functions; any thread may call them.
#pragma once
#include "bind_command.h"
#include "server_messages.h"

// Fills refusal (hyvMfValueInvalid or hyvMfValueMismatch) and returns false for the
// first value that is not accepted. defaults is the session's DEFAULT request (for BIND
// and CLEAN).
bool checkDefaultValues(const BindCommand& command, Refusal& refusal);
bool checkBindValues(const BindCommand& command, const BindCommand& defaults, Refusal& refusal);
bool checkCleanValues(const BindCommand& command, const BindCommand& defaults, Refusal& refusal);
