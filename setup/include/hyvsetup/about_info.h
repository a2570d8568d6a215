// The file information of the About page: the driver's library file with its date and
// size, and the vendor's lines for the vendor's own driver files.
//
// Reads the profile through the installer and sets texts of the page's controls; runs
// on the page's thread. The record belongs to the caller and is only read.
#pragma once
#include "hyvsetup/dsn_info.h"
#include "winui/winuser.h"

// Fills controls 605 (path), 607 (date), 608 (size, "%li bytes"), 609 to 611 (the
// vendor's notice, street and city lines) and hides 612 to 615 when the file is not
// the vendor's.
//
// The path is the "Driver" entry of the data source's section of "ODBC.INI", else the
// one of the driver's section of "ODBCINST.INI". An entry that is not the name of an
// existing file and holds no '/' is a driver description (what the installer writes
// into a data source's section) and is resolved through the "Driver" entry of that
// description's section of "ODBCINST.INI"; a path stays as it is, existing or not.
//
// A file whose name, after a leading "lib", begins with "XO" in any case is the
// vendor's. The vendor's lines are the strings 20170, 20171 and 20172 of the resource
// library. Always returns 0.
HYV_API WvStatus BaseInitAboutDialog(HWND page, DSNInfoStruct* record);
// The same with the data source's "Driver" entry already read (a sheet read it when it
// opened; "" when the section has none), so that the page reads the data sources' file
// no more.
WvStatus BaseInitAboutDialogWithEntry(HWND page, DSNInfoStruct* record, const char* dataSourceDriver);
