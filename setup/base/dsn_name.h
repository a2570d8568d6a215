// The rules of a data-source name, checked in one place and stated in one text.
//
// A name has 1 to 32 bytes, does not begin or end with a blank, and holds no control
// character and none of [ ] { } ( ) ? * = ! @ , ; \ . These are the ODBC installer's
// rules (SQLValidDSN) plus the blanks and control characters, which this library
// refuses because a line break would write stray lines, and because the installer
// trims a name when it writes the section header but not when it looks the section up
// (adding a section on every write). The first character may be any other character:
// names such as "9abc" or "#hash" are valid ODBC names that other programs create, and
// they are kept usable.
//
// No state; any thread.
#pragma once
#include <cstddef>

// The longest name, in bytes (SQL_MAX_DSN_LENGTH).
inline constexpr size_t dsnNameMaxLength = 32;

// True when name follows every rule above (the installer's SQLValidDSN is not asked).
bool dsnNameIsSafe(const char* name);

// The rules as one sentence that follows "A name " or "the name ", e.g. in
// "Invalid data source name.  A name has 1 to 32 bytes, ...".
extern const char dsnNameRules[];

// The text of the sheet's message box for an invalid name.
extern const char dsnNameInvalidMessage[];

// The installer error's text for name (quoted, at most 40 bytes of it, control
// characters shown as '?'), with every rule; bounded by size (at least 1).
void formatDsnNameError(const char* name, char* out, size_t size);

// True for the names of the installer's own sections (ODBC, ODBC Data Sources, ODBC
// Drivers, ODBC Translators, Default), in any letter case: they cannot name a data source.
bool dsnNameIsReserved(const char* name);

// The text that refuses a reserved name (at most 40 bytes of it); bounded by size.
void formatReservedNameError(const char* name, char* out, size_t size);
