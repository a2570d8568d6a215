// Loading the server's client libraries, the connection parameters, the workstation
// name, the home path and the profile callback.
#include "driver/server_client.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/setup_globals.h"
#include "kqutl16/mds.h"
#include "kqutl16/profile.h"
#include "kqutl16/text.h"

HINSTANCE serverLibrary = nullptr;
HINSTANCE bindLibrary = nullptr;
ServerEntryPoints serverEntryPoints = {};
const char* serverClientLibraryName = HYV_SERVER_CLIENT_LIBRARY;
const char* bindLibraryName = HYV_BIND_LIBRARY;
HyvConnectionParams ConnectionParams = {};
HyvServerSession serverSession = {};

namespace {

template <typename Fn>
bool resolve(HINSTANCE library, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddress(library, name));
  return *slot != nullptr;
}

// The byte stays in a workstation name: a letter, a lead byte, a digit or one of "@#$".
bool keepsWorkstationByte(unsigned char c, int codePageMode) {
  if (std::isalpha(c)) return true;
  // In UTF-8 mode the lead bytes of two- and three-byte characters stay; 0xF0 and above, which
  // start four-byte ones, do not.
  if (codePageMode == mdsModeUtf8 ? (c >= 0xC0 && c <= 0xEF) : IsDBCSLeadByte(c) != 0) return true;
  if (std::isdigit(c)) return true;
  // strchr also finds the terminator of its string, so without the first test a zero byte would
  // count as allowed.
  return c != '\0' && std::strchr("@#$", c) != nullptr;
}

// Copies bytes instead of assigning, so the field needs no particular alignment.
void putWord(uint16_t* field, uint16_t value) { std::memcpy(field, &value, sizeof value); }

}  // namespace

WvStatus loadServerLibraries() {
  // Handles and entry points are cleared first, so that after a failed load nothing from an
  // earlier one is taken for a result of this one.
  serverLibrary = nullptr;
  bindLibrary = nullptr;
  serverEntryPoints = {};
  serverLibrary = bosLoadLibrary(serverClientLibraryName, 0);
  if (!serverLibrary) return 1;
  ServerEntryPoints& e = serverEntryPoints;
  // The chain stops at the first name that fails and leaves the later slots null. The bind library
  // is tried only after all five are found.
  if (!resolve(serverLibrary, "Hyvxopen", &e.hyvxopen) ||
      !resolve(serverLibrary, "Hyvxgetrcpt", &e.hyvxgetrcpt) ||
      !resolve(serverLibrary, "Hyvxqutrcpt", &e.hyvxqutrcpt) ||
      !resolve(serverLibrary, "HyvSqlApiCall", &e.hyvSqlApiCall) ||
      !resolve(serverLibrary, "Hyvxinitnet", &e.hyvxinitnet))
    return 1;
  bindLibrary = bosLoadLibrary(bindLibraryName, 0);
  if (!bindLibrary) return 1;
  return resolve(bindLibrary, "CallInterface", &e.callInterface) ? 0 : 1;
}

WvStatus initConnectionParams(HyvConnectionParams* params) {
  // Every byte not set below is handed over as zero, whatever the record held before.
  std::memset(params, 0, sizeof *params);
  static const uint16_t words814[10] = {15, 15, 4, 11602, 562, 11540, 1024, 0, 0, 0};
  static const uint16_t words898[8] = {7, 14882, 14929, 32, 560, 1024, 0, 0};
  static const uint16_t words1092[3] = {1, 2, 3};
  putWord(&params->settings722[0], 3);
  putWord(&params->settings722[1], 1);
  putWord(&params->setting728, 0);
  putWord(&params->setting796, 0);
  std::memcpy(params->settings814, words814, sizeof words814);
  std::memcpy(params->settings898, words898, sizeof words898);
  std::memcpy(params->settings1092, words1092, sizeof words1092);
  std::memcpy(params->locationName, "SYSTEM", sizeof "SYSTEM");
  // The field lies at offset 1098, which is not a multiple of four, so the code is copied as
  // bytes.
  uint32_t protocol = hyvProtocolTcpIp;
  std::memcpy(&params->protocolCode, &protocol, sizeof protocol);
  // This reads the section sharedDsnName of profileFileName, so both must name the data source
  // before the call.
  readServerName(params->serverName, sizeof params->serverName);
  makeWorkstationName(params);
  getHomePath(params->homePath);
  return 0;
}

void workstationNameFromComputerName(const char* name, size_t length, char* out) {
  std::memset(out, 0, sizeof ConnectionParams.workstationName);
  int mode = mdsCodePageModeOfThread();
  // out is a plain pointer, so the sizes come from the global record's field. At most 15 bytes are
  // copied, and the zero fill supplies the terminator.
  size_t limit = sizeof ConnectionParams.workstationName - 1;
  for (size_t i = 0; i < length && i < limit && name[i] != '\0'; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Each byte is judged alone, without skipping trail bytes: "MY-PC_1" becomes "MY#PC#1", and a
    // trail byte stays only if it passes the same test.
    out[i] = keepsWorkstationByte(c, mode) ? name[i] : '#';
  }
}

void workstationNameFromClock(const os_time& now, char* out) {
  // The sum is made in 64 bits because the fields are 16 bits wide and are not range-checked. With
  // all at 65535 it is 239923635535, which with the X still fits the 16 bytes.
  uint64_t milliseconds = uint64_t{now.hour} * 3600000u + uint64_t{now.minute} * 60000u +
                          uint64_t{now.second} * 1000u + uint64_t{now.millisecond} % 1000u;
  std::snprintf(out, sizeof ConnectionParams.workstationName, "X%llu",
                static_cast<unsigned long long>(milliseconds));
}

void makeWorkstationName(HyvConnectionParams* params) {
  char name[16];
  // Holds the buffer's size going in and the length of the name, without its terminator, coming
  // out.
  DWORD size = sizeof name;
  if (GetComputerNameA(name, &size)) {
    workstationNameFromComputerName(name, size, params->workstationName);
    return;
  }
  os_time now{};
  bosdate(&now);
  workstationNameFromClock(now, params->workstationName);
}

int readDataSourceValue(const char* key, char* out, size_t outSize) {
  return ntGetProfileString(sharedDsnName, key, "", out, static_cast<int>(outSize), profileFileName, 0);
}

int readServerName(char* out, size_t outSize) {
  int length = readDataSourceValue("ServerName", out, outSize);
  // The fallback overwrites out, so the returned length is that of the address.
  if (out[0] == '\0') length = readDataSourceValue("IpAddress", out, outSize);
  return length;
}

WvStatus getHomePath(char* out) {
  char fileName[MAX_PATH];
  // out receives the directory directly and must hold MAX_PATH bytes; the file name is needed only
  // for the call.
  if (getDllFileNameAndDirectory(moduleHandle, out, fileName) != 0) out[0] = '\0';
  return 0;
}

int32_t profileCallback(void*, const char* key, char* out, int32_t* size, const char* defaultValue) {
  // A size of zero cannot hold even the terminator, so out stays untouched.
  if (!out || !size || *size <= 0) return 0;
  // This must come before the comparisons, which cannot take a null key.
  if (!key) {
    out[0] = '\0';
    return 0;
  }
  if (strcasecmp(key, "homepath") == 0) {
    // getHomePath expects a full-size buffer, but the caller's may be smaller, so the path is made
    // here and then cut to *size.
    char home[MAX_PATH];
    getHomePath(home);
    strCopy(out, static_cast<size_t>(*size), home);
    return 0;
  }
  if (strcasecmp(key, "ServerName") == 0) {
    int length = readServerName(out, static_cast<size_t>(*size));
    // readServerName knows no default, so it is applied here. The length is taken after the copy:
    // with *size 4, "fallback" gives "fal" and 3.
    if (out[0] == '\0' && defaultValue) {
      strCopy(out, static_cast<size_t>(*size), defaultValue);
      length = static_cast<int>(std::strlen(out));
    }
    return length;
  }
  return ntGetProfileString(sharedDsnName, key, defaultValue ? defaultValue : "", out, *size,
                            profileFileName, 0);
}
