// Server logon and logoff.
#include "driver/server_logon.h"

#include <cstring>

#include "common/resource_text.h"
#include "common/secret.h"
#include "common/setup_globals.h"
#include "driver/server_error.h"
#include "kqutl16/text.h"
#include "winui/winuser.h"

namespace {

constexpr size_t kMessageSize = 512;

// A text of at most width bytes into a zeroed field; a text that fills it has no
// terminator. Returns the bytes copied.
size_t copyField(char* field, size_t width, const char* text) {
  if (!text) return 0;
  // strnlen reads no further than width, so an overlong text is cut: 67 bytes into a 64-byte field
  // copy 64.
  size_t length = strnlen(text, width);
  std::memcpy(field, text, length);
  return length;
}

// Reads the home path from ConnectionParams and the tokens from serverSession, so both must still
// hold what the refused logon left there.
void reportRefusal(int32_t code, HWND owner) {
  char text[kMessageSize];
  HyvConnectionParams params = ConnectionParams;
  formatServerError(code, &params, text, sizeof text);
  char caption[256];
  loadResourceText(caption, sizeof caption, 20163);
  MessageBoxA(owner, text, caption, MB_OK);
}

}  // namespace

void buildLogonRequest(const char* userId, const char* password, const HyvConnectionParams& params,
                       HyvLogonRequest* request, uint16_t* homeUcs2) {
  // Fields not set below go out as zero, and copyField counts on this for the bytes after a short
  // text.
  std::memset(request, 0, sizeof *request);
  request->requestVersion = 2;
  request->requestFlags = 0;
  request->logonMode = 1;
  request->requestOptions = 0;
  copyField(request->userId, sizeof request->userId, userId);
  // The length is what was copied, not what was typed. A password that fills the field has no
  // terminator, so only this number marks its end.
  request->passwordLength =
      static_cast<uint32_t>(copyField(request->password, sizeof request->password, password));
  readDataSourceValue("Location", request->location, sizeof request->location);
  std::memcpy(request->workstationName, params.workstationName, sizeof request->workstationName);
  // Unlike the user id and password, this field always ends in a NUL, at the cost of its last
  // character.
  request->workstationName[sizeof request->workstationName - 1] = '\0';
  std::memcpy(&request->protocolCode, &params.protocolCode, sizeof request->protocolCode);
  request->profileCallback = reinterpret_cast<uint64_t>(&profileCallback);
  request->profileContext = 0;
  char home[MAX_PATH];
  getHomePath(home);
  size_t units = 0;
  std::memset(homeUcs2, 0, hyvHomePathUnits * sizeof(uint16_t));
  xoAnsiToUCS2(homeUcs2, hyvHomePathUnits, home, -1, nullptr, &units, 0);
  // The request holds only the address, so homeUcs2 must outlive the call that uses the request.
  request->homePathUcs2 = reinterpret_cast<uint64_t>(homeUcs2);
}

int logonToServer(const char* userId, const char* password, HWND owner) {
  // Without the server client library there is nothing to log on with; the caller's
  // "no logon took place" message follows. (The Bind button is disabled then.)
  if (!serverEntryPoints.hyvSqlApiCall) return 1;
  initConnectionParams(&ConnectionParams);
  HyvLogonRequest request;
  uint16_t homeUcs2[hyvHomePathUnits];
  buildLogonRequest(userId, password, ConnectionParams, &request, homeUcs2);
  int32_t result = serverEntryPoints.hyvSqlApiCall(hyvRequestLogon, &request, hyvLogonRequestLength,
                                                   nullptr, nullptr, nullptr, nullptr,
                                                   &serverSession.block, hyvLogonWaitMs);
  // Cleared before the result is examined, so success and refusal both pass through it.
  clearSecret(&request, sizeof request);
  // Only a negative result is a refusal; zero and positive values count as an open session.
  if (result >= 0) return 0;
  // Logging off first means the session is not held while the message box waits. The tokens must
  // survive it, because reportRefusal reads them afterwards.
  logoffServer();
  reportRefusal(result, owner);
  return 1;
}

int32_t logoffServer() {
  // A missing entry point gives -1, so this can be called when no library was loaded.
  if (!serverEntryPoints.hyvxqutrcpt) return -1;
  return serverEntryPoints.hyvxqutrcpt(&serverSession.block, serverSession.logoffValue);
}
