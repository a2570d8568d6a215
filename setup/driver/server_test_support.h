// Test fixture of the server client, logon and bind tests of the setup library: a
// private ODBC configuration with one data source, and a home directory of its own that
// holds the resource file and the server's error message files. The home directory is
// the directory of the setup library's module, so the fixture makes the resource file
// loaded from it the module (and the resource library) for the test; the stand-in
// server client and bind libraries then keep their users file, catalogue and received
// lines in it. Each test gets a new one.
//
// One fixture at a time per process: it sets the library's process-wide variables.
#pragma once
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/setup_globals.h"
#include "driver/server_client.h"
#include "driver/server_logon.h"
#include "odbc_sandbox.h"
#include "winui/scripted_display.h"
#include "winui/windows.h"

namespace servertest {

inline constexpr char kDsn[] = "bindtest";
inline constexpr char kUser[] = "ALICE";
inline constexpr char kPassword[] = "s3cret";

// The bind settings of the fixture's data source; a test overrides single keys.
inline std::map<std::string, std::string> defaultProfile() {
  return {{"ServerName", "db1.example"},   {"Location", "LOC1"},
          {"ResourceRelease", "DEALLOCATION"}, {"StringDelimiter", "SINGLE_QUOTE"},
          {"DecimalDelimiter", "PERIOD"},   {"DecimalPrecision", "15"},
          {"Collection", "VELDRAMONT00"},   {"Package", "DEF00"},
          {"IsolationLevel", "CURSOR_STABILITY"}, {"DynamicSections", "32"},
          {"CharSubTypeType", "SYSTEM_DEFAULT"}, {"Action", "REPLACE"},
          {"GrantExecute", "1"},            {"GrantAuthid", "PUBLIC"}};
}

inline std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(hyvtest::readFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ServerTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/hyvsetup-server-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    for (const char* name : {"hyvsetupR.rsc", "HYVRES.ERR", "HYVNET.ERR", "HYVMF.ERR"})
      std::filesystem::copy_file(std::string(HYV_LIB_DIR) + "/" + name, home_ + "/" + name);
    char error[256] = "";
    module_ = winuiLoadResourceFile((home_ + "/hyvsetupR.rsc").c_str(), error, sizeof error);
    ASSERT_NE(module_, nullptr) << error;
    savedModule_ = moduleHandle;
    savedResources_ = resourceModule;
    moduleHandle = module_;
    resourceModule = module_;
    profileFileName = "ODBC.INI";
    std::snprintf(sharedDsnName, sizeof sharedDsnName, "%s", kDsn);
    setProfile(defaultProfile());
    addUser(kUser, kPassword);
    std::memset(&serverSession, 0, sizeof serverSession);
    winui::setDisplay(&display_);
  }

  void TearDown() override {
    winui::setDisplay(nullptr);
    logoffServer();
    std::memset(&serverSession, 0, sizeof serverSession);
    winuiSetHostNameForTesting(nullptr);
    moduleHandle = savedModule_;
    resourceModule = savedResources_;
    winuiFreeResourceFile(module_);
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  void setProfile(const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
      ASSERT_TRUE(SQLWritePrivateProfileString(kDsn, key.c_str(), value.c_str(), "ODBC.INI")) << key;
  }
  void removeProfileKey(const std::string& key) {
    SQLWritePrivateProfileString(kDsn, key.c_str(), nullptr, "ODBC.INI");
  }

  // Starts the next case of a table: the fixture's data source only, no stand-in
  // records, no session, no message boxes seen.
  void resetCase() {
    SQLWritePrivateProfileString(kDsn, nullptr, nullptr, "ODBC.INI");
    setProfile(defaultProfile());
    std::error_code ignored;
    std::filesystem::remove(standinFile("received.log"), ignored);
    std::filesystem::remove(standinFile("packages"), ignored);
    logoffServer();
    std::memset(&serverSession, 0, sizeof serverSession);
    display_.messageBoxes.clear();
  }

  // Registers a user of the stand-in server with the stand-ins' own tool.
  void addUser(const char* user, const char* password) {
    std::string command = std::string(HYV_LIB_DIR) + "/../bin/hyvstandin-user --home '" + home_ +
                          "' add " + user;
    FILE* tool = popen(command.c_str(), "w");
    ASSERT_NE(tool, nullptr);
    std::fprintf(tool, "%s\n", password);
    ASSERT_EQ(pclose(tool), 0) << command;
  }

  // The logon dialog's script: the user id replaces the proposed one.
  void scriptLogon(const std::string& user, const std::string& password) {
    display_.replace(345, user).type(347, password).click(344);
  }

  std::string standinFile(const char* name) const { return home_ + "/.hyvstandin/" + name; }
  std::vector<std::string> received() const { return fileLines(standinFile("received.log")); }

  std::string home_;
  HMODULE module_ = nullptr;
  HINSTANCE savedModule_ = nullptr;
  HINSTANCE savedResources_ = nullptr;
  hyvtest::OdbcSandbox sandbox_;
  winui::ScriptedDisplay display_;
};

}  // namespace servertest
