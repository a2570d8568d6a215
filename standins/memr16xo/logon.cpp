// HyvSqlApiCall: the server client's request entry. The only request it knows is the
// logon (27): it checks the call and the block, reads the home directory and two
// settings of the data source through the caller's profile callback, checks the user
// id and password against the users file of the home directory and opens the session.
// Every refusal returns a negative code and leaves its tokens in the session block.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "export.h"
#include "hyvsetup/server_client_interface.h"
#include "logon_request_check.h"
#include "password_hash.h"
#include "server_messages.h"
#include "standin_files.h"
#include "standins/standin_results.h"
#include "users_file.h"

namespace {

constexpr char kFunction[] = "HyvSqlApiCall";
constexpr char kRequest[] = "27";
constexpr int32_t kValueSize = 256;

uint32_t nextSessionNumber() {
  static std::atomic<uint32_t> counter{static_cast<uint32_t>(getpid()) << 16 ^
                                       static_cast<uint32_t>(time(nullptr))};
  uint32_t number;
  do {
    number = ++counter;
  } while (number == 0);
  return number;
}

bool refuseRequestField(Refusal& refusal, size_t offset, const char* what) {
  char offsetText[24];
  std::snprintf(offsetText, sizeof offsetText, "%zu", offset);
  refuse(refusal, hyvResRequestField, kRequest, offsetText, what);
  return false;
}

// Calls the profile callback for key into out (kValueSize + 1 bytes). The value must be
// terminated within the size handed over; for keys other than "homepath" the result
// must be its length, for "homepath" 0.
bool readSetting(const HyvLogonRequest& request, const char* key, char* out, Refusal& refusal) {
  auto callback = reinterpret_cast<HyvProfileCallback>(request.profileCallback);
  std::memset(out, 0, kValueSize + 1);
  int32_t size = kValueSize;
  int32_t result = callback(reinterpret_cast<void*>(request.profileContext), key, out, &size, "");
  char what[96];
  if (strnlen(out, kValueSize) == static_cast<size_t>(kValueSize)) {
    std::snprintf(what, sizeof what, "the profile callback left %s unterminated", key);
    return refuseRequestField(refusal, offsetof(HyvLogonRequest, profileCallback), what);
  }
  bool isHomePath = std::strcmp(key, "homepath") == 0;
  int32_t expected = isHomePath ? 0 : static_cast<int32_t>(std::strlen(out));
  if (result != expected) {
    std::snprintf(what, sizeof what, "the profile callback answered %s with %d, not %d", key,
                  static_cast<int>(result), static_cast<int>(expected));
    return refuseRequestField(refusal, offsetof(HyvLogonRequest, profileCallback), what);
  }
  return true;
}

// The UCS-2 home path of the request must be the callback's home path. For a path of
// ASCII bytes the units must match one for one; a path with other bytes depends on the
// caller's code set, and only its terminator within 260 units is checked.
bool checkUcs2HomePath(const HyvLogonRequest& request, const char* homePath, Refusal& refusal) {
  const uint16_t* units = reinterpret_cast<const uint16_t*>(request.homePathUcs2);
  size_t length = 0;
  while (length < hyvHomePathUnits && units[length] != 0) ++length;
  const size_t offset = offsetof(HyvLogonRequest, homePathUcs2);
  if (length == hyvHomePathUnits)
    return refuseRequestField(refusal, offset, "the home path has no terminator");
  bool ascii = true;
  for (size_t i = 0; homePath[i] != '\0'; ++i)
    if (static_cast<unsigned char>(homePath[i]) >= 0x80) ascii = false;
  if (!ascii) return true;
  bool same = length == std::strlen(homePath);
  for (size_t i = 0; same && i < length; ++i)
    same = units[i] == static_cast<unsigned char>(homePath[i]);
  if (!same) return refuseRequestField(refusal, offset, "the home path is not the homepath setting");
  return true;
}

// Everything after the block's own checks. password is the block's password field.
int32_t logOn(HyvSessionBlock* session, const HyvLogonRequest& request) {
  Refusal refusal{};
  if (!checkLogonRequest(request, refusal)) return leaveRefusal(session, refusal);

  char homePath[kValueSize + 1];
  if (!readSetting(request, "homepath", homePath, refusal)) return leaveRefusal(session, refusal);
  if (const char* problem = homeProblem(homePath)) {
    refuse(refusal, hyvMfHomeUnusable, problem);
    return leaveRefusal(session, refusal);
  }
  if (!checkUcs2HomePath(request, homePath, refusal)) return leaveRefusal(session, refusal);

  char serverName[kValueSize + 1];
  if (!readSetting(request, "ServerName", serverName, refusal)) return leaveRefusal(session, refusal);
  if (serverName[0] == '\0') {
    refuse(refusal, hyvNetServerNameMissing);
    return leaveRefusal(session, refusal);
  }

  // The location of the block is the data source's Location as read with 64 bytes.
  char location[kValueSize + 1];
  if (!readSetting(request, "Location", location, refusal)) return leaveRefusal(session, refusal);
  location[sizeof request.location - 1] = '\0';
  if (strncmp(location, request.location, sizeof request.location) != 0) {
    refuseRequestField(refusal, offsetof(HyvLogonRequest, location),
                       "not the data source's Location");
    return leaveRefusal(session, refusal);
  }

  char userId[sizeof request.userId + 1] = {};
  std::memcpy(userId, request.userId, sizeof request.userId);
  char problem[96];
  PasswordCheck check = PasswordCheck::refused;
  if (isValidUserId(userId)) {
    check = checkPassword(homePath, userId, request.password, request.passwordLength, problem,
                          sizeof problem);
  }
  if (check == PasswordCheck::registerUnusable) {
    refuse(refusal, hyvMfUserRegisterUnusable, problem);
    return leaveRefusal(session, refusal);
  }
  if (check != PasswordCheck::accepted) {
    refuse(refusal, hyvMfSecurityRefused, userId);
    return leaveRefusal(session, refusal);
  }

  session->state = hyvSessionOpen;
  session->sessionNumber = nextSessionNumber();
  std::memcpy(session->workstationName, request.workstationName, sizeof session->workstationName);
  std::snprintf(session->userId, sizeof session->userId, "%s", userId);
  clearMessageTokens(session, 0);
  return 0;
}

}  // namespace

HYV_STANDIN_EXPORT int32_t HyvSqlApiCall(int32_t requestCode, void* request,
                                         uint32_t requestLength, void* reserved1,
                                         void* reserved2, void* reserved3, void* reserved4,
                                         HyvSessionBlock* session, int32_t waitMilliseconds) {
  // Without a session block there is nowhere to leave tokens.
  if (session == nullptr) return hyvResArgument;
  Refusal refusal{};
  char text[16];
  if (requestCode != hyvRequestLogon) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(requestCode));
    refuse(refusal, hyvResRequestUnknown, text);
    return leaveRefusal(session, refusal);
  }
  if (request == nullptr) {
    refuse(refusal, hyvResArgument, kFunction, "2", "no request block");
    return leaveRefusal(session, refusal);
  }
  if (requestLength != hyvLogonRequestLength) {
    std::snprintf(text, sizeof text, "%u", requestLength);
    refuse(refusal, hyvResRequestLength, kRequest, text, "496");
    return leaveRefusal(session, refusal);
  }
  void* const reserved[] = {reserved1, reserved2, reserved3, reserved4};
  for (int i = 0; i < 4; ++i) {
    if (reserved[i] != nullptr) {
      std::snprintf(text, sizeof text, "%d", i + 4);
      refuse(refusal, hyvResArgument, kFunction, text, "0 expected");
      return leaveRefusal(session, refusal);
    }
  }
  if (waitMilliseconds != hyvLogonWaitMs) {
    refuse(refusal, hyvResArgument, kFunction, "9", "a wait of 10000 ms expected");
    return leaveRefusal(session, refusal);
  }
  if (session->state == hyvSessionOpen) {
    refuse(refusal, hyvResSessionAlreadyOpen, session->userId);
    return leaveRefusal(session, refusal);
  }
  if (session->state != hyvSessionClosed) {
    std::snprintf(text, sizeof text, "0x%08X", session->state);
    refuse(refusal, hyvResSessionDamaged, text);
    return leaveRefusal(session, refusal);
  }
  // The block is copied (the caller's may lie at any address) and the copy, which holds
  // the password, is cleared before returning.
  HyvLogonRequest copy;
  std::memcpy(&copy, request, sizeof copy);
  int32_t result = logOn(session, copy);
  clearSecret(&copy, sizeof copy);
  return result;
}
