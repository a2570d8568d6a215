// The server client's session entries besides the logon: the logoff, and the three
// entries that must be present for the loader but that the setup library never calls
// (the stand-in refuses them).
#include <cstdio>
#include <cstring>

#include "export.h"
#include "hyvsetup/server_client_interface.h"
#include "server_messages.h"
#include "standins/standin_results.h"

// Ends the open session. The token field is never changed here: the tokens of a refused
// logon must survive the logoff that follows it.
HYV_STANDIN_EXPORT int32_t Hyvxqutrcpt(HyvSessionBlock* session, int32_t logoffValue) {
  if (session == nullptr || logoffValue != 0) return hyvResArgument;
  if (session->state == hyvSessionClosed) {
    session->lastResult = hyvResNoSession;
    return hyvResNoSession;
  }
  if (session->state != hyvSessionOpen) return hyvResSessionDamaged;
  session->state = hyvSessionClosed;
  session->sessionNumber = 0;
  std::memset(session->workstationName, 0, sizeof session->workstationName);
  std::memset(session->userId, 0, sizeof session->userId);
  session->lastResult = 0;
  return 0;
}

namespace {

int32_t unavailable(HyvSessionBlock* session, const char* function) {
  Refusal refusal{};
  refuse(refusal, hyvResFunctionUnavailable, function);
  return leaveRefusal(session, refusal);
}

}  // namespace

HYV_STANDIN_EXPORT int32_t Hyvxopen(HyvSessionBlock* session) {
  return unavailable(session, "Hyvxopen");
}

HYV_STANDIN_EXPORT int32_t Hyvxgetrcpt(HyvSessionBlock* session) {
  return unavailable(session, "Hyvxgetrcpt");
}

HYV_STANDIN_EXPORT int32_t Hyvxinitnet(HyvSessionBlock* session) {
  return unavailable(session, "Hyvxinitnet");
}
