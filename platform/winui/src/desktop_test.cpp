// Tests of the desktop handle and of the per-thread last error.
#include <gtest/gtest.h>

#include <thread>

#include "winui/windows.h"

namespace {

// A second call must give the same handle, since callers compare it.
TEST(Desktop, FixedHandleThatIsNoModule) {
  HWND desktop = GetDesktopWindow();
  EXPECT_NE(desktop, nullptr);
  EXPECT_NE(desktop, reinterpret_cast<HWND>(1));
  EXPECT_EQ(GetDesktopWindow(), desktop);
  char buffer[16];
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(desktop), buffer, sizeof buffer), 0u);
  // The failed lookup must set the error code too, read before another call can replace it.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

TEST(LastError, EachThreadHasItsOwn) {
  SetLastError(1234);
  DWORD seenByOther = 99;
  std::thread other([&seenByOther] {
    seenByOther = GetLastError();
    SetLastError(5678);
  });
  // Joining first makes seenByOther readable here and gives the 5678 its chance to leak into this
  // thread.
  other.join();
  EXPECT_EQ(seenByOther, DWORD{ERROR_SUCCESS});
  EXPECT_EQ(GetLastError(), DWORD{1234});
}

}  // namespace
