// Posting errors to the ODBC installer's error list, which the program that called
// SQLConfigDataSource reads with SQLInstallerError.
//
// The installer clears its list at the start of almost every installer call, so an
// error must be posted as the last installer call before the request returns.
#pragma once
#include <sqltypes.h>

// Posts code (1-22, ODBC_ERROR_*) with message (never null: a null message is posted
// as the empty text, which the installer keeps).
void postInstallerError(DWORD code, const char* message);
