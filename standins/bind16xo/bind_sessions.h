// Where each open session stands in its bind sequence: DEFAULT, then BIND, then CLEAN,
// and after CLEAN a new sequence may begin with DEFAULT. The DEFAULT line of the
// sequence is kept so that BIND and CLEAN can be checked against it and BIND can record
// its options.
//
// A session is known by its block's address and session number, so a new logon in the
// same block starts from DEFAULT. The table holds a few sessions (the oldest entry
// gives way); it is process-wide and guarded by its own lock, so any thread may call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bind_command.h"
#include "hyvsetup/server_client_interface.h"

enum class BindStage { expectDefault, expectBind, expectClean };

struct BindSessionState {
  BindStage stage;
  char defaultLine[hyvBindCommandSize];  // the accepted DEFAULT line, NUL-terminated
};

// The session's state (expectDefault and an empty line for a session not seen before).
BindSessionState bindSessionState(const HyvSessionBlock& session);

// Stores the session's state.
void setBindSessionState(const HyvSessionBlock& session, const BindSessionState& state);

// The request the stage expects next.
BindButton expectedButton(BindStage stage);
