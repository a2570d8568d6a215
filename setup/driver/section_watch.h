// What the sheet sees of data sources in the profile, so that a save can ask before it
// replaces another data source or writes over another program's change.
//
// The reads take no lock: they only decide whether to ask the user (the write itself is
// locked, read-modify-write). They go through a read access of the profile (the store's
// parse of the file, or the installer where the store cannot name it). Results are plain
// values owned by the caller; called on the dialog thread.
#pragma once
#include <string>
#include <vector>

class DSNInfoStruct;
struct ProfileAccess;

// Entries of one section as the file held them when read.
struct SectionSeen {
  bool exists = false;
  std::vector<std::string> keys, values;  // a missing entry's value is "\x01"
};

// True when "ODBC.INI" of the current mode holds a section of that name (without regard
// to case); false also when that cannot be read.
bool dataSourceExists(const std::string& name);

// The entries of keys in the section name, as the file holds them now.
SectionSeen readSection(const std::string& name, const std::vector<std::string>& keys);

// The same, from a read already opened (borrowed); null (no read could be had) finds
// nothing.
SectionSeen readSectionIn(const ProfileAccess* profile, const std::string& name,
                          const std::vector<std::string>& keys);

// Every entry of the section name, in file order, as the file holds it now (to put back a
// section that a save replaces).
SectionSeen readWholeSection(const std::string& name);

// What a sheet writes of its own section: Driver and the keywords of the record's rows
// (translator rows included once a translator has been chosen).
SectionSeen readOwnSection(const DSNInfoStruct* record, const std::string& name);
// The keys readOwnSection reads.
std::vector<std::string> ownSectionKeys(const DSNInfoStruct* record);
