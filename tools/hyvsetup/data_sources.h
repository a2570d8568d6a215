// What the installer knows about data sources and drivers: the names in a file, the
// entries of a section, the registered drivers, and the driver a data source is
// registered with. "ODBC.INI" is read through one read access of the profile per scope
// (each file read once, names and keys never cut short as the installer's own lists
// are), "ODBCINST.INI" through the installer's profile functions (libodbcinst).
//
// Reads only; nothing here writes. The installer's configuration mode decides which
// odbc.ini "ODBC.INI" means, so every function that reads data sources takes the scope
// and sets the mode first. Each scope's read is taken at its first read and kept
// while the scope changes; after a write call forgetProfileReads so that the next read
// sees the new file.
// Results are plain std::strings owned by the caller, except the rows of list, which
// point into those reads (see DataSourceRow). One thread at a time (the
// installer's mode is process-wide).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.h"

// Sets the installer's configuration mode to the user's or the system's data sources
// (Scope::all: both, the installer's default).
void useScope(Scope scope);

// Drops what has been read of "ODBC.INI", so that the next read reads the files again
// (after the tool has asked the installer to write), and ends a focus.
void forgetProfileReads();

// Narrows the reads of "ODBC.INI" to the first section of that name in each file, until
// forgetProfileReads: for a request about one data source, which then reads the files
// in pieces and never holds them whole. Meanwhile every other section reads as missing.
void focusProfileReads(const std::string& section);

// The data sources of one file (Scope::user or Scope::system), in file order. The lists
// of names that some installers keep ("ODBC Data Sources") are not data sources.
std::vector<std::string> dataSourceNames(Scope scope);

// A data source as list shows it: pieces of the read of its file, valid
// until forgetProfileReads.
struct DataSourceRow {
  std::string_view name, driver, description;
  bool system;  // of the system's file
};
struct DataSourceRows {
  std::vector<DataSourceRow> rows;
  // The widest name and Driver entry of the rows in characters (cellWidth), measured
  // while each section's bytes are at hand, so that columns need no second pass.
  size_t widestName = 0, widestDriver = 0;
};

// Appends to *listed the data sources of one file (as dataSourceNames) with their Driver
// and Description entries, taken from each section as the sections are walked in file
// order (one pass over its lines, nothing copied) rather than each found by its name.
// Of duplicate names every row shows the first section's entries, as a lookup by name
// reads them. The file's read stays until forgetProfileReads.
void appendDataSourceRows(Scope scope, DataSourceRows* listed);

// When the file of scope (Scope::user or Scope::system) exists but cannot be read: why,
// naming the file ("/etc/odbc.ini cannot be read: Permission denied"); else "". A data
// source that is not found there may then exist all the same.
std::string unreadableProfile(Scope scope);

// The name of the data source that is name without regard to case (as the installer
// finds sections), or "" when the file has none.
std::string findDataSource(Scope scope, const std::string& name);

// The value of key in section of file ("ODBC.INI" under the current mode, or
// "ODBCINST.INI"); "" when there is none.
std::string profileValue(const std::string& section, const char* key, const char* file);

// The keys of section of file, in order.
std::vector<std::string> sectionKeys(const std::string& section, const char* file);

// The entries of a data source's section that are neither its Driver nor a row of the
// attribute table (translator entries, other programs' keys), as key and value, in order.
std::vector<std::pair<std::string, std::string>> foreignEntries(const std::string& section);

// The drivers registered with the installer: the sections of odbcinst.ini that have a
// Driver or Setup entry (translators and the [ODBC] section are not drivers).
std::vector<std::string> registeredDrivers();

// "A, B, C", or "none" for an empty list.
std::string joinNames(const std::vector<std::string>& names);

// Resolves a data source's Driver entry to a registered driver description, as the
// About page reads the entry: an entry that holds a '/' or names an existing file is
// the driver's library path, which is looked up among the registered drivers' Driver
// entries; anything else is a description. True with *description set; false with one
// line in *problem (the entry names no registered driver; the registered ones are listed).
bool resolveDriverEntry(const std::string& entry, std::string* description, std::string* problem);

// True when description is a registered driver; otherwise false with one line in
// *problem that lists the registered ones.
bool driverIsRegistered(const std::string& description, std::string* problem);
