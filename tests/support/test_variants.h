// The test variants of the shipped libraries (build/lib/test-variant): the same
// libraries built with their test hooks, which also read KQUTL16_PROFILE_LOCK_WAIT_MS.
// Test programs link them; a program a test starts (hyvsetup) finds them through
// LD_LIBRARY_PATH, which wins over the program's own run path.
//
// Test support only. Not thread-safe with other changes of the environment.
#pragma once
#include <cstdlib>
#include <string>

namespace hyvtest {

// LD_LIBRARY_PATH with the test variants' directory first, before what the test run set
// (an installer built from source, for instance).
inline std::string libraryPathWithTestVariants() {
  const char* set = std::getenv("LD_LIBRARY_PATH");
  return std::string(HYV_TEST_VARIANT_DIR) + (set && *set ? std::string(":") + set : std::string());
}

}  // namespace hyvtest
