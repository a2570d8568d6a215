// A data source's section as entries: as it is stored, and as a request would leave it,
// so that a write command can compare the two and write nothing when they are the same.
// Also the forms a change is shown in: the INI text, a JSON object and a unified diff,
// with password-like entries masked in the last two.
//
// Reads through data_sources.h (the installer's mode must be set with useScope first);
// writes nothing. Plain values owned by the caller; one thread at a time.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "loaded_record.h"

// key = value pairs in file order; of keys that repeat (in any case) only the first,
// which is the one the installer reads.
using SectionEntries = std::vector<std::pair<std::string, std::string>>;

// The section name as it is stored, in the current scope; empty when there is none.
SectionEntries storedSection(const std::string& name);

// The section as the setup library's write leaves it, in the order the profile store
// leaves it: the entries of the existing section where they stand (Driver and the
// changed rows with their new values, spelled as the table spells them; unchanged rows
// and the entries the table does not write as they are), then what is new: Driver, and the rows with a value, in table
// order. Every row's value is taken after the numeric cut where the row takes it.
// stored is the section as it is stored (storedSection; empty for a new data source).
SectionEntries plannedSection(LoadedRecord& loaded, const std::string& driver, const SectionEntries& stored);

// True when both sections mean the same to whoever reads them: the same Driver and the
// same other entries (keys compared without regard to case, as the installer reads
// them), and every row of the attribute table with the same value, where an entry that
// is missing or empty counts as the row's default (as the setup library reads it). So a
// section written by hand without the rows that hold their defaults is the same as the
// one the write would make of it, and nothing is written for it.
bool sameSection(const SectionEntries& a, const SectionEntries& b);

// A key or a section name as the installer matches them: ASCII letters in lower case,
// so that two names are the same exactly when strcasecmp finds them equal.
std::string foldedKey(const std::string& key);

// Keys whose values are not shown: passwords (PWD, Password, ...).
bool isSecretKey(const std::string& key);

// "[name]\nkey=value\n..." as the file would hold it, control characters as '?'.
std::string sectionText(const std::string& name, const SectionEntries& entries);

// {"key": "value", ...} with secrets as "********"; "null" for an absent section.
std::string sectionJson(const SectionEntries& entries, bool present);

// A unified diff of the section from before to after (either may be absent: empty with
// its present flag false), labelled with file; "" when nothing differs.
std::string sectionDiff(const std::string& file, const std::string& name, const SectionEntries& before,
                        bool beforePresent, const SectionEntries& after, bool afterPresent);

// The comment line that heads a section in the tool's INI form, telling apply the scope
// and the state: "; hyvsetup LEAD user data sources VERB this section:", VERB being
// "would get" or "hold" (present) or "would lose" (absent).
std::string sectionHeader(const char* lead, bool system, const char* verb);
