// What SetDSNAttributes has done in this process, for callers that must tell whether a
// request may have written anything (a sheet cancelled after an Apply Now has).
//
// Written and read on the thread that runs the requests (one request at a time).
#pragma once

// The number of SetDSNAttributes calls since the library was loaded that got as far as
// changing the profile (all of them written, or a part before a failed write).
unsigned long dsnWritesStarted();
