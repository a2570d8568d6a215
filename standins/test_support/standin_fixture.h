// Test fixture of the stand-in libraries: a temporary home directory per test, a users
// file in it, and the records a well-behaved caller builds (the logon request with its
// profile callback, the session, the connection parameters), which a test then spoils
// one field at a time.
//
// The profile callback answers from the process-wide testProfile(), which each fixture
// resets; tests of one binary run one at a time.
#pragma once
#include <gtest/gtest.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hyvsetup/server_client_interface.h"
#include "standins/standin_results.h"
#include "users_file.h"

struct TestProfile {
  std::string homePath;
  std::string serverName = "db1.example";
  std::string location = "LOC1";
  std::vector<std::string> keysAsked;
};

inline TestProfile& testProfile() {
  static TestProfile profile;
  return profile;
}

// Answers as the setup library's callback does: "homepath" (any case) with the home
// path and 0, any other key with its value and the value's length.
inline int32_t testProfileCallback(void* context, const char* key, char* out, int32_t* size,
                                   const char* defaultValue) {
  EXPECT_EQ(context, nullptr);
  TestProfile& profile = testProfile();
  profile.keysAsked.push_back(key);
  std::string value = defaultValue;
  bool home = strcasecmp(key, "homepath") == 0;
  if (home) value = profile.homePath;
  if (std::strcmp(key, "ServerName") == 0) value = profile.serverName;
  if (std::strcmp(key, "Location") == 0) value = profile.location;
  size_t room = static_cast<size_t>(*size);
  std::snprintf(out, room, "%s", value.c_str());
  return home ? 0 : static_cast<int32_t>(std::strlen(out));
}

// The tokens of the session block's token field, split at 0xFF.
inline std::vector<std::string> sessionTokens(const HyvSessionBlock& session) {
  std::string field(session.messageTokens, strnlen(session.messageTokens, sizeof session.messageTokens));
  std::vector<std::string> tokens;
  size_t start = 0;
  while (true) {
    size_t separator = field.find('\xFF', start);
    tokens.push_back(field.substr(start, separator == std::string::npos ? std::string::npos
                                                                        : separator - start));
    if (separator == std::string::npos) break;
    start = separator + 1;
  }
  return tokens;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StandinTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/hyvstandin-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    testProfile() = TestProfile{};
    testProfile().homePath = home_;
    ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "s3cret", 6), nullptr);
    std::memset(&session_, 0, sizeof session_);
    fillRequest("ALICE", "s3cret");
    fillParams();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  // The request as the setup library builds it for userId and password.
  void fillRequest(const char* userId, const char* password) {
    std::memset(&request_, 0, sizeof request_);
    request_.requestVersion = 2;
    request_.logonMode = 1;
    request_.protocolCode = hyvProtocolTcpIp;
    // At most 64 bytes each; a 64-byte text fills its field without a terminator.
    std::memcpy(request_.userId, userId, strnlen(userId, sizeof request_.userId));
    std::memcpy(request_.password, password, strnlen(password, sizeof request_.password));
    request_.passwordLength = static_cast<uint32_t>(strnlen(request_.password, sizeof request_.password));
    std::snprintf(request_.workstationName, sizeof request_.workstationName, "WS01");
    std::snprintf(request_.location, sizeof request_.location, "%s", testProfile().location.c_str());
    request_.profileCallback = reinterpret_cast<uint64_t>(&testProfileCallback);
    setUcs2HomePath(home_);
    request_.homePathUcs2 = reinterpret_cast<uint64_t>(homeUcs2_);
  }

  void setUcs2HomePath(const std::string& path) {
    std::memset(homeUcs2_, 0, sizeof homeUcs2_);
    for (size_t i = 0; i < path.size() && i + 1 < hyvHomePathUnits; ++i)
      homeUcs2_[i] = static_cast<unsigned char>(path[i]);
  }

  // The connection parameters as the setup library builds them before the logon.
  void fillParams() {
    std::memset(&params_, 0, sizeof params_);
    std::snprintf(params_.locationName, sizeof params_.locationName, "SYSTEM");
    std::snprintf(params_.homePath, sizeof params_.homePath, "%s", home_.c_str());
    params_.settings722[0] = 3;
    params_.settings722[1] = 1;
    std::snprintf(params_.serverName, sizeof params_.serverName, "%s", testProfile().serverName.c_str());
    const uint16_t words814[10] = {15, 15, 4, 11602, 562, 11540, 1024, 0, 0, 0};
    std::memcpy(params_.settings814, words814, sizeof words814);
    const uint16_t words898[8] = {7, 14882, 14929, 32, 560, 1024, 0, 0};
    std::memcpy(params_.settings898, words898, sizeof words898);
    std::snprintf(params_.workstationName, sizeof params_.workstationName, "WS01");
    params_.settings1092[0] = 1;
    params_.settings1092[1] = 2;
    params_.settings1092[2] = 3;
    params_.protocolCode = hyvProtocolTcpIp;
  }

  int32_t logOn() {
    return HyvSqlApiCall(hyvRequestLogon, &request_, hyvLogonRequestLength, nullptr, nullptr,
                         nullptr, nullptr, &session_.block, hyvLogonWaitMs);
  }

  std::string standinFile(const char* name) const { return home_ + "/.hyvstandin/" + name; }

  std::string home_;
  HyvServerSession session_{};
  HyvLogonRequest request_{};
  HyvConnectionParams params_{};
  uint16_t homeUcs2_[hyvHomePathUnits]{};
  int32_t result_ = 0;
};
