/*
 * Compares the logon request byte by byte with a list of offsets, then logs on and off through the
 * loaded client library. The byte test needs no library, because buildLogonRequest only fills
 * memory. The other two load the libraries first, since logonToServer would otherwise return 1
 * without a message. They read the outcome from serverSession and from the message boxes the
 * scripted display recorded.
 */
#include "driver/server_logon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/server_test_support.h"

namespace {

using servertest::ServerTest;

// Lowest byte first, whatever the host's own order: 496 gives F0 01 00 00.
std::vector<uint8_t> le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> le64(uint64_t v) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST_F(ServerTest, TheLogonRequestHoldsExactlyTheListedBytes) {
  // The request is expected to carry this name as "WS#1", in capitals and with the dash replaced.
  winuiSetHostNameForTesting("ws-1");
  struct Case {
    const char* userId;
    const char* password;
    const char* location;  // null: no Location entry
    std::string userField, passwordField, locationField;
  };
  const std::string u64(64, 'u'), p64(64, 'p'), u67 = u64 + "xyz", p67 = p64 + "xyz";
  const Case cases[] = {
      {"ALICE", "s3cret", "LOC1", "ALICE", "s3cret", "LOC1"},
      {"BOB", "", nullptr, "BOB", "", ""},
      {nullptr, nullptr, "LOC1", "", "", "LOC1"},
      // A 64-byte text fills its field without a terminator; a longer one is cut.
      {u64.c_str(), p64.c_str(), "LOC1", u64, p64, "LOC1"},
      {u67.c_str(), p67.c_str(), "LOC1", u64, p64, "LOC1"},
      // The Location is read with 64 bytes: at most 63 characters.
      {"A", "B", "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL", "A", "B",
       std::string(63, 'L')},
  };
  for (const Case& c : cases) {
    // setProfile changes only the keys it is given, so a Location from the case before stays until
    // it is removed.
    if (c.location) setProfile({{"Location", c.location}});
    else removeProfileKey("Location");
    initConnectionParams(&ConnectionParams);
    HyvLogonRequest request;
    // A byte that buildLogonRequest failed to clear or set would show up as AA.
    std::memset(&request, 0xAA, sizeof request);
    uint16_t homeUcs2[hyvHomePathUnits];
    buildLogonRequest(c.userId, c.password, ConnectionParams, &request, homeUcs2);

    struct Field {
      size_t offset;
      std::vector<uint8_t> bytes;
    };
    // Bytes not listed here must be zero. The user id starts at 28 and the password at 92, so a
    // 64-byte user id runs right up to the password with no NUL between them.
    const std::vector<Field> fields = {
        {0, le32(2)},
        {8, le32(1)},
        {12, le32(16)},
        {28, bytesOf(c.userField)},
        {92, bytesOf(c.passwordField)},
        {220, le32(static_cast<uint32_t>(c.passwordField.size()))},
        {228, bytesOf("WS#1")},
        {356, bytesOf(c.locationField)},
        {420, le64(reinterpret_cast<uint64_t>(&profileCallback))},
        {436, le64(reinterpret_cast<uint64_t>(homeUcs2))},
    };
    std::vector<uint8_t> expected(496, 0);
    for (const Field& f : fields) std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + f.offset);
    const auto* actual = reinterpret_cast<const uint8_t*>(&request);
    // The assertion ends the test at the first wrong byte, so one shifted field does not report
    // hundreds of differences.
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(actual[i], expected[i]) << "offset " << i << " user " << c.userField;

    // Running to home_.size() inclusive also checks the terminating zero unit. The cast keeps a
    // byte above 127 from being sign-extended.
    for (size_t i = 0; i <= home_.size(); ++i)
      EXPECT_EQ(homeUcs2[i], i < home_.size() ? static_cast<unsigned char>(home_[i]) : 0u) << i;
  }
}

// The state is checked after each step, so a logoff that returns 0 without closing the session
// fails too.
TEST_F(ServerTest, ALogonOpensTheSessionAndTheLogoffEndsIt) {
  ASSERT_EQ(loadServerLibraries(), 0u);
  EXPECT_EQ(logonToServer(servertest::kUser, servertest::kPassword, nullptr), 0);
  EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionOpen));
  EXPECT_TRUE(display_.messageBoxes.empty());
  EXPECT_EQ(logoffServer(), 0);
  EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionClosed));
}

TEST_F(ServerTest, ARefusedLogonShowsTheServersMessageOnceAfterALogoff) {
  ASSERT_EQ(loadServerLibraries(), 0u);
  struct Case {
    std::map<std::string, std::string> profile;
    const char* userId;
    const char* password;
    std::string message;
  };
  const Case cases[] = {
      {{}, "ALICE", "wrong",
       "HYV30100E Security check failed for user ALICE: user id or password not valid."},
      {{}, "MALLORY", "s3cret",
       "HYV30100E Security check failed for user MALLORY: user id or password not valid."},
      {{{"ServerName", ""}}, "ALICE", "s3cret",
       "HYV0700E No server name is configured; the server cannot be reached."},
  };
  for (const Case& c : cases) {
    // The defaults are written back first, because a key changed by one case would otherwise carry
    // over into the next.
    setProfile(servertest::defaultProfile());
    setProfile(c.profile);
    // Emptied for each case, so the count of one below covers this refusal alone.
    display_.messageBoxes.clear();
    EXPECT_EQ(logonToServer(c.userId, c.password, nullptr), 1);
    ASSERT_EQ(display_.messageBoxes.size(), 1u);
    // The user name in the text comes from the message tokens, so this also shows that the logoff
    // before the report left them readable.
    EXPECT_EQ(display_.messageBoxes[0].text, c.message);
    EXPECT_EQ(display_.messageBoxes[0].caption, "Server Logon and Bind");
    EXPECT_EQ(display_.messageBoxes[0].style, static_cast<UINT>(MB_OK));
    EXPECT_EQ(serverSession.block.state, static_cast<uint32_t>(hyvSessionClosed));
  }
}

}  // namespace
