/*
 * Checks the mapping from an installer library's path to its driver manager's path as pure text
 * work: nothing is loaded, and the files need not exist. The cases cover both families, long
 * version suffixes, a bare file name and names that must be refused.
 */
#include "kqutl16/driver_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(DriverManagerForInstaller, TheInstallersOwnDriverManagerFromItsDirectory) {
  struct Case {
    const char* installer;
    const char* expected;  // null: not an installer's library
  };
  const Case cases[] = {
      {"/usr/lib/x86_64-linux-gnu/libiodbcinst.so.2", "/usr/lib/x86_64-linux-gnu/libiodbc.so.2"},
      {"/lib/x86_64-linux-gnu/libiodbcinst.so.2.1.20", "/lib/x86_64-linux-gnu/libiodbc.so.2"},
      {"/opt/uo/lib/libodbcinst.so.2.0.0", "/opt/uo/lib/libodbc.so.2"},
      {"libodbcinst.so.2", "libodbc.so.2"},
      {"/usr/lib/libodbc.so.2", nullptr},
      {"/usr/lib/x86_64-linux-gnu/libkqutl16.so", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    char out[256];
    bool found = driverManagerForInstaller(c.installer, out, sizeof(out));
    EXPECT_EQ(found, c.expected != nullptr) << c.installer;
    if (c.expected) {
      EXPECT_STREQ(out, c.expected) << c.installer;
    }
  }
  char small[8];
  // The result would be 24 characters plus the NUL, so 8 bytes must be refused.
  EXPECT_FALSE(driverManagerForInstaller("/opt/uo/lib/libodbcinst.so.2", small, sizeof(small)));
}

}  // namespace
