// The check of a data-source name that this library makes on top of the installer's
// SQLValidDSN: not empty, no blank at either end, no control character (a line break
// would write stray lines, and the installer trims a name when it writes the section
// header but not when it looks the section up, adding a section on every write).
#pragma once

bool dsnNameIsSafe(const char* name);

// True for the names of the installer's own sections (ODBC, ODBC Data Sources, ODBC
// Drivers, ODBC Translators, Default), in any letter case: they cannot name a data source.
bool dsnNameIsReserved(const char* name);
