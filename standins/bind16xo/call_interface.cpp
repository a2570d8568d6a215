// CallInterface: the bind library's one entry point. It records the line, checks the
// session, the connection parameters and the line's grammar, keeps the DEFAULT -> BIND
// -> CLEAN order per session, checks the values and, for BIND, records the package in
// the catalogue. Every call leaves a text in the output buffer (at most 255 bytes and
// a NUL); a refusal returns a negative code and also leaves its tokens in the session
// block.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "bind_command.h"
#include "bind_messages.h"
#include "bind_sessions.h"
#include "bind_values.h"
#include "connection_params_check.h"
#include "export.h"
#include "hyvsetup/server_client_interface.h"
#include "package_catalogue.h"
#include "received_log.h"
#include "server_messages.h"
#include "standins/standin_results.h"

namespace {

constexpr char kFunction[] = "CallInterface";

// Fixed-size copy of a value with its own NUL, for the const char* token arrays. A value is cut to
// 71 characters, so a collection name of 128 characters appears in a message as its first 71.
struct ViewToken {
  char text[72];
};

ViewToken viewToken(std::string_view value) {
  // The braces zero the array and the cut leaves its last byte alone, so the text is terminated
  // without a separate write.
  ViewToken token{};
  std::string_view cut = value.substr(0, sizeof token.text - 1);
  std::memcpy(token.text, cut.data(), cut.size());
  return token;
}

// Works on handle's copy of the state: a refused value returns before setBindSessionState, and the
// session goes on expecting DEFAULT.
int32_t runDefault(HyvSessionBlock& session, std::string_view line, const BindCommand& command,
                   BindSessionState& state, Refusal& refusal, char* output) {
  if (!checkDefaultValues(command, refusal)) return refusal.code;
  state.stage = BindStage::expectBind;
  // The raw line is kept because runBind and runClean parse it again to compare their values with
  // it. Its length is at most hyvBindCommandSize, so defaultLine needs room for that and the NUL.
  std::memcpy(state.defaultLine, line.data(), line.size());
  state.defaultLine[line.size()] = '\0';
  setBindSessionState(session, state);
  ViewToken package = viewToken(command.package);
  ViewToken collection = viewToken(command.collection);
  const char* tokens[] = {package.text, collection.text};
  writeOutputText("HYV3000I Bind options accepted for package %s in collection %s.", tokens, 2,
                  output);
  return 0;
}

// Takes the package options from the stored DEFAULT line; the BIND line supplies the action and
// the grant.
int32_t runBind(HyvSessionBlock& session, const char* home, const BindCommand& command,
                BindSessionState& state, Refusal& refusal, char* output) {
  BindCommand defaults{};
  BindParseFailure failure{};
  if (!parseBindCommand(state.defaultLine, defaults, failure))
    return refuse(refusal, hyvMfCommandOutOfOrder, "BIND", "DEFAULT");
  if (!checkBindValues(command, defaults, refusal)) return refusal.code;
  // The catalogue is written before the stage moves on. If that fails, the session still expects
  // BIND, and the caller can send a corrected BIND without a new DEFAULT.
  if (!recordBoundPackage(home, defaults, command, session.userId, refusal)) return refusal.code;
  state.stage = BindStage::expectClean;
  setBindSessionState(session, state);
  ViewToken package = viewToken(defaults.package);
  ViewToken collection = viewToken(defaults.collection);
  ViewToken location = viewToken(defaults.location);
  // The last word follows the requested action, not what the catalogue held: REPLACE of a package
  // that was not there also reads "replaced".
  const char* tokens[] = {package.text, collection.text, location.text,
                          command.action == "ADD" ? "added" : "replaced"};
  writeOutputText("HYV3001I Package %s bound in collection %s at %s (%s).", tokens, 4, output);
  return 0;
}

int32_t runClean(HyvSessionBlock& session, const BindCommand& command, BindSessionState& state,
                 Refusal& refusal, char* output) {
  BindCommand defaults{};
  BindParseFailure failure{};
  if (!parseBindCommand(state.defaultLine, defaults, failure))
    return refuse(refusal, hyvMfCommandOutOfOrder, "CLEAN", "DEFAULT");
  if (!checkCleanValues(command, defaults, refusal)) return refusal.code;
  // Copied before the reset, since defaults was parsed out of state.defaultLine, which the next
  // statement overwrites.
  ViewToken package = viewToken(defaults.package);
  state = BindSessionState{};
  state.stage = BindStage::expectDefault;
  setBindSessionState(session, state);
  const char* tokens[] = {package.text};
  writeOutputText("HYV3009I Bind of package %s is complete.", tokens, 1, output);
  return 0;
}

// Runs the checks from the outside in: session, parameters, grammar, order, then values. The first
// failure decides the code, and each later step relies on the earlier ones, such as the non-null
// session that checkConnectionParams needs.
int32_t handle(HyvSessionBlock* session, const char* command, HyvConnectionParams* params,
               Refusal& refusal, char* output) {
  const char* home = params != nullptr ? connectionHomePath(*params) : nullptr;
  size_t length = command != nullptr ? strnlen(command, hyvBindCommandSize) : 0;
  // Logged ahead of the checks so that refused lines are recorded too. This needs just a command
  // and a terminated home path, not an open session.
  if (home != nullptr && command != nullptr) recordReceivedLine(home, command, length);

  if (session == nullptr || session->state == hyvSessionClosed)
    return refuse(refusal, hyvResNoSession, kFunction);
  // A state that is neither closed nor open is reported as hexadecimal text; 7 becomes
  // "0x00000007".
  if (session->state != hyvSessionOpen) {
    char state[16];
    std::snprintf(state, sizeof state, "0x%08X", session->state);
    return refuse(refusal, hyvResSessionDamaged, state);
  }
  if (params == nullptr) return refuse(refusal, hyvMfParamsInvalid, "0", "no connection parameters");
  if (!checkConnectionParams(*params, *session, refusal)) return refusal.code;
  if (command == nullptr) return refuse(refusal, hyvMfCommandMalformed, "0", "no command line");

  std::string_view line(command, length);
  BindCommand parsed{};
  BindParseFailure failure{};
  if (!parseBindCommand(line, parsed, failure)) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%zu", failure.offset);
    return refuse(refusal, hyvMfCommandMalformed, offset, failure.reason);
  }
  BindSessionState state = bindSessionState(*session);
  BindButton expected = expectedButton(state.stage);
  // Compared before any values are checked, and without storing anything, so a request out of turn
  // leaves the sequence where it was.
  if (parsed.button != expected)
    return refuse(refusal, hyvMfCommandOutOfOrder, bindButtonName(parsed.button),
                  bindButtonName(expected));
  switch (parsed.button) {
    case BindButton::defaults:
      return runDefault(*session, line, parsed, state, refusal, output);
    case BindButton::bind:
      return runBind(*session, home, parsed, state, refusal, output);
    case BindButton::clean:
      return runClean(*session, parsed, state, refusal, output);
    case BindButton::none:
      break;
  }
  return refuse(refusal, hyvMfCommandMalformed, "0", "no request");
}

}  // namespace

HYV_STANDIN_EXPORT int32_t CallInterface(HyvSessionBlock* session, const char* command,
                                         char* output, HyvConnectionParams* params) {
  Refusal refusal{};
  if (output == nullptr) {
    // Nowhere to write the text: nothing is done; the result and tokens say why.
    refuse(refusal, hyvResArgument, kFunction, "3", "no output buffer");
    return leaveRefusal(session, refusal);
  }
  // The text is built here and copied out once, up to its NUL, so the rest of the caller's buffer
  // keeps its bytes.
  char text[hyvBindOutputSize];
  text[0] = '\0';
  int32_t result = handle(session, command, params, refusal, text);
  if (result < 0) {
    leaveRefusal(session, refusal);
    writeRefusalText(refusal, text);
  } else {
    // Removes the tokens of an earlier refusal. The session is not null here, because handle
    // refuses a null one with a negative result.
    clearMessageTokens(session, result);
  }
  std::memcpy(output, text, std::strlen(text) + 1);
  return result;
}
