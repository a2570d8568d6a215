// Writing the record to the profile, in two steps that a request can run under one
// profile lock: the checks that refuse a record before anything is touched, and the
// write itself through an open write access of the profile (kqutl16/profile_access.h).
// SetDSNAttributes is both steps with an access of its own; DSNInfoStruct::config runs
// them with the access it loaded from.
#pragma once

class DSNInfoStruct;
struct ProfileAccess;

// The checks return true when the record or name passes. Results here follow the
// installer's style (true / 1 for success), as SetDSNAttributes does.

// Whether a refused check posts an installer error that says why, or stays quiet (a
// caller that shows its own message, or only asks).
enum class OnRefusal { stayQuiet, postError };

// The name can name a data source: not empty, safe (dsn_name.h), accepted by SQLValidDSN
// and not reserved.
bool dsnNameWritable(const char* name, OnRefusal onRefusal);

// Each check below posts an installer error that says why when it refuses.
// A driver description is given (an empty one would register nothing).
bool dsnDriverGiven(const DSNInfoStruct* record);
// The name is not one of the installer's own sections.
bool dsnNameNotReserved(const char* name);
// Checks the driver description, the name (not empty, safe, accepted by SQLValidDSN, not
// reserved) and every value. False after posting an installer error that says why.
bool dsnRecordWritable(DSNInfoStruct* record);
// Writes the checked record through a write access: the old section renamed after a
// change of name, the section's entries set in row order (the numeric cut applied to the
// rows that take it), one commit. 1 when written, 0 after posting an installer error (or
// without one when the installer refused a change).
unsigned int dsnRecordWrite(DSNInfoStruct* record, ProfileAccess* profile);
// A record's write renames the section it wrote last (else the one its attribute string
// named); the record's destructor calls this to drop what was kept of it.
void dsnForgetWrittenName(const DSNInfoStruct* record);
// Posts a failure of the store as the request's installer error.
void postStoreError(const struct ProfileStoreError& error);

// The number of record writes since the library was loaded that got as far as changing
// the profile (a commit, or the installer's sequence begun), for callers that must tell
// whether a request may have written anything (a sheet cancelled after an Apply Now has).
// Written and read on the thread that runs the requests (one request at a time).
unsigned long dsnWritesStarted();
