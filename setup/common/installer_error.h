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

// The text of the error this library posted last, or "" when none was posted since
// forgetPostedInstallerError. The sheet shows it when a write it asked for failed.
const char* lastPostedInstallerError();
void forgetPostedInstallerError();

// The texts posted with ODBC_ERROR_USER_CANCELED (16) when the setup sheet is
// cancelled. A program that called the installer tells by them whether an Apply Now
// had written the data source before the cancel: the second text begins every message
// of that case (the data source's name and "those changes stay" follow).
extern const char sheetCancelledText[];
extern const char sheetCancelledAfterApplyText[];
