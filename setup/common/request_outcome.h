// The outcome of the ConfigDSN request in progress, kept for hyvLastRequestResult
// (hyvsetup/request_result.h): ConfigDSN begins and ends it, every error the library
// posts while it runs is noted by its installer error code, and the places that know
// more than the code says (a busy lock, a sheet cancelled after changes were written)
// note that as well. Of several notes the most telling is kept.
//
// Outside a request (SetDSNAttributes called on its own) nothing is noted. Used on the
// thread that runs the request; requests run one at a time.
#pragma once
#include <sqltypes.h>

#include <cstdint>

// A new request: its number is counted and its outcome is a refusal until it ends.
void beginRequestOutcome();
// The request ended; succeeded is ConfigDSN's result. A request that succeeded is
// recorded as such whatever was noted on the way (a save that failed on the sheet
// before an OK that worked).
void endRequestOutcome(bool succeeded);

// Notes outcome (hyvRequest...) for the request in progress, where it tells more than
// what was noted before.
void noteRequestOutcome(int32_t outcome);
// The outcome an installer error code stands for: out of memory, a file that could not
// be written, a cancel, else a refusal.
int32_t outcomeOfInstallerError(DWORD code);
