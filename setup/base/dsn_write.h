// What SetDSNAttributes has done in this process, for callers that must tell whether a
// request wrote anything (a sheet cancelled after an Apply Now did).
//
// Written and read on the thread that runs the requests (one request at a time).
#pragma once

// The number of successful SetDSNAttributes calls since the library was loaded.
unsigned long dsnWritesCompleted();
