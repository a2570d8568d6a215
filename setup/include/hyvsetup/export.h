// Visibility macro of the setup library libhyvsetup.so. The library is built with
// hidden visibility; HYV_API marks the functions and classes it exports.
//
// Results (codes, never exceptions) keep the convention each caller expects: WvStatus (0
// for success) for the framework functions that the pages call (BaseInitSetupDialog,
// BaseSaveToInfoArray, BaseWriteValuesToIni, ...); an unsigned 1 for success in the
// functions of the installer's style (ConfigDSN, DSNInfoStruct::config, SetDSNAttributes,
// the TestConnect operations) and in the internal checks beneath them; a negative code
// from the server libraries. Installer error codes are the installer's ODBC_ERROR_* names.
#pragma once
#define HYV_API __attribute__((visibility("default")))
