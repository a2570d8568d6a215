// GetComputerNameA: the host name's first label as a NetBIOS-style name, and (in the
// test variant only) the test hook that replaces the host name.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "winui/windows.h"

namespace {

#ifdef HYV_TEST_HOOKS
std::mutex g_hostNameLock;
bool g_hostNameOverridden = false;
char g_hostNameOverride[256];
#endif

// The host name into buffer (NUL-terminated, possibly cut); false when there is none.
bool currentHostName(char* buffer, size_t size) {
#ifdef HYV_TEST_HOOKS
  {
    std::lock_guard<std::mutex> guard(g_hostNameLock);
    if (g_hostNameOverridden) {
      std::snprintf(buffer, size, "%s", g_hostNameOverride);
      return buffer[0] != '\0';
    }
  }
#endif
  // gethostname may leave a cut name without a NUL.
  if (gethostname(buffer, size - 1) != 0) return false;
  buffer[size - 1] = '\0';
  return buffer[0] != '\0';
}

}  // namespace

extern "C" BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (size == nullptr || (buffer == nullptr && *size > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char hostName[256];
  if (!currentHostName(hostName, sizeof hostName)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  size_t length = std::strcspn(hostName, ".");
  if (length > MAX_COMPUTERNAME_LENGTH) length = MAX_COMPUTERNAME_LENGTH;
  if (length == 0) {  // a name such as ".example" has no first label
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (*size < length + 1) {
    *size = static_cast<DWORD>(length + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  for (size_t i = 0; i < length; ++i) {
    char c = hostName[i];
    buffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  buffer[length] = '\0';
  *size = static_cast<DWORD>(length);
  return TRUE;
}

#ifdef HYV_TEST_HOOKS
void winuiSetHostNameForTesting(const char* hostName) {
  std::lock_guard<std::mutex> guard(g_hostNameLock);
  g_hostNameOverridden = hostName != nullptr;
  if (hostName != nullptr) std::snprintf(g_hostNameOverride, sizeof g_hostNameOverride, "%s", hostName);
}
#endif  // HYV_TEST_HOOKS
