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
// cancelled. A program that called the installer tells by them what the file holds:
// the first text is the whole message when the data source is as the sheet found it;
// the second begins the message when an Apply Now had written changes that stay, the
// third when writes of Test Connect or Bind Packages could not be undone (the data
// source's name follows both).
extern const char sheetCancelledText[];
extern const char sheetCancelledAfterApplyText[];
extern const char sheetCancelledKeptText[];
