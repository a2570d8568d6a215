// The stand-in server client library: the logon (accepted, and every way it is
// refused, with its tokens at offset 60), the logoff, and the entries nobody calls.
#include <functional>
#include <string>
#include <vector>

#include "password_hash.h"
#include "standin_fixture.h"

namespace {

using Tokens = std::vector<std::string>;

// The inherited SetUp registers ALICE and builds a matching request, so a plain logOn() succeeds
// and a test needs to spoil only what it is about. The fixture's members must stay public: the
// table of refusals reaches them through a LogonTest&, which a test class derived from LogonTest
// could not do with protected ones.
class LogonTest : public StandinTest {};

TEST_F(LogonTest, AcceptsARegisteredUserAndOpensTheSession) {
  ASSERT_EQ(logOn(), 0);
  EXPECT_EQ(session_.block.state, hyvSessionOpen);
  EXPECT_NE(session_.block.sessionNumber, 0u);
  EXPECT_STREQ(session_.block.userId, "ALICE");
  EXPECT_STREQ(session_.block.workstationName, "WS01");
  // sessionTokens yields one empty string for an empty field, not an empty vector, so this means
  // no token text at all.
  EXPECT_EQ(sessionTokens(session_.block), Tokens{""});
  // The home directory and two settings of the data source come from the callback.
  EXPECT_EQ(testProfile().keysAsked, (std::vector<std::string>{"homepath", "ServerName", "Location"}));
}

// A 64-byte text leaves no room for a terminator in the request, so the length has to come from
// the field width.
TEST_F(LogonTest, AcceptsFieldsThatFillTheirWidth) {
  std::string user(64, 'U');
  std::string password(64, 'p');
  ASSERT_EQ(setUserPassword(home_.c_str(), user.c_str(), password.data(), password.size()), nullptr);
  fillRequest(user.c_str(), password.c_str());
  ASSERT_EQ(request_.passwordLength, 64u);
  EXPECT_EQ(logOn(), 0);
  // Building the string reads up to a terminator, so the session block must hold one after all 64
  // characters, unlike the request field.
  EXPECT_EQ(std::string(session_.block.userId), user);
}

// One way to spoil a good logon, with the expected code and tokens. For hyvResRequestField the
// tokens are the request code, the byte offset in the block and the reason: reserved244[56] gives
// 244 + 56 = 300, and byte 2 of the workstation name at 228 gives 230. For bytes after a text the
// offset is not that of the spoiled byte: userId[40] is reported as 33.
struct RefusalCase {
  const char* name;
  // Either changes the inputs and leaves the logon to the loop, or makes the call itself and
  // stores its outcome in result_.
  std::function<void(LogonTest&)> spoil;
  int32_t code;
  Tokens tokens;
};

TEST_F(LogonTest, RefusesWithACodeAndTokens) {
  // Varies the arguments that logOn() fixes: the request code, the block length, the reserved
  // pointer and the wait.
  auto call = [](LogonTest& t, int32_t code, uint32_t length, void* reserved, int32_t wait) {
    return HyvSqlApiCall(code, &t.request_, length, nullptr, reserved, nullptr, nullptr,
                         &t.session_.block, wait);
  };
  // Only its address is used, as a reserved argument that is not null.
  static int dummy;
  const RefusalCase cases[] = {
      {"wrong password", [](LogonTest& t) { t.fillRequest("ALICE", "wrong"); }, hyvMfSecurityRefused, {"ALICE"}},
      {"unknown user", [](LogonTest& t) { t.fillRequest("BOB", "s3cret"); }, hyvMfSecurityRefused, {"BOB"}},
      {"empty user id", [](LogonTest& t) { t.fillRequest("", "s3cret"); }, hyvMfSecurityRefused, {""}},
      {"empty password", [](LogonTest& t) { t.fillRequest("ALICE", ""); }, hyvMfSecurityRefused, {"ALICE"}},
      {"protocol", [](LogonTest& t) { t.request_.protocolCode = 17; }, hyvNetProtocolUnsupported, {"17"}},
      {"version", [](LogonTest& t) { t.request_.requestVersion = 3; }, hyvResRequestField, {"27", "0", "2 expected"}},
      {"flags", [](LogonTest& t) { t.request_.requestFlags = 1; }, hyvResRequestField, {"27", "4", "0 expected"}},
      {"mode", [](LogonTest& t) { t.request_.logonMode = 0; }, hyvResRequestField, {"27", "8", "1 expected"}},
      {"options", [](LogonTest& t) { t.request_.requestOptions = 9; }, hyvResRequestField, {"27", "24", "0 expected"}},
      {"reserved byte", [](LogonTest& t) { t.request_.reserved244[56] = 1; }, hyvResRequestField,
       {"27", "300", "reserved byte is not 0"}},
      {"password length", [](LogonTest& t) { t.request_.passwordLength = 5; }, hyvResRequestField,
       {"27", "220", "not the length of the password"}},
      {"bytes after user id", [](LogonTest& t) { t.request_.userId[40] = 'X'; }, hyvResRequestField,
       {"27", "33", "bytes after the user id are not 0"}},
      {"workstation unterminated", [](LogonTest& t) { std::memset(t.request_.workstationName, 'W', 16); },
       hyvResRequestField, {"27", "228", "the workstation name has no terminator"}},
      {"workstation empty", [](LogonTest& t) { std::memset(t.request_.workstationName, 0, 16); },
       hyvResRequestField, {"27", "228", "the workstation name is empty"}},
      {"workstation byte", [](LogonTest& t) { t.request_.workstationName[2] = '-'; }, hyvResRequestField,
       {"27", "230", "not a letter, digit, @, # or $"}},
      {"location unterminated", [](LogonTest& t) { std::memset(t.request_.location, 'L', 64); },
       hyvResRequestField, {"27", "356", "the location has no terminator"}},
      {"location not the profile's", [](LogonTest& t) { t.request_.location[0] = 'X'; },
       hyvResRequestField, {"27", "356", "not the data source's Location"}},
      {"no callback", [](LogonTest& t) { t.request_.profileCallback = 0; }, hyvResRequestField,
       {"27", "420", "no profile callback"}},
      {"context", [](LogonTest& t) { t.request_.profileContext = 1; }, hyvResRequestField,
       {"27", "428", "0 expected"}},
      {"no home path", [](LogonTest& t) { t.request_.homePathUcs2 = 0; }, hyvResRequestField,
       {"27", "436", "no home path"}},
      {"home path differs", [](LogonTest& t) { t.homeUcs2_[1] = 'X'; }, hyvResRequestField,
       {"27", "436", "the home path is not the homepath setting"}},
      {"home missing", [](LogonTest& t) { testProfile().homePath = t.home_ + "/gone"; t.setUcs2HomePath(t.home_ + "/gone"); },
       hyvMfHomeUnusable, {"the home directory does not exist"}},
      {"home relative", [](LogonTest& t) { testProfile().homePath = "lib"; t.setUcs2HomePath("lib"); },
       hyvMfHomeUnusable, {"the home directory is not an absolute path"}},
      {"no server name", [](LogonTest&) { testProfile().serverName = ""; }, hyvNetServerNameMissing, {""}},
      {"no users file", [](LogonTest& t) { std::filesystem::remove(t.standinFile("users")); },
       hyvMfUserRegisterUnusable, {"the users file does not exist"}},
      {"damaged users file", [](LogonTest& t) { std::ofstream(t.standinFile("users"), std::ios::app) << "junk\n"; },
       hyvMfUserRegisterUnusable, {"line 2 of the users file is malformed"}},
      {"request code", [&](LogonTest& t) { t.result_ = call(t, 28, 496, nullptr, 10000); }, hyvResRequestUnknown, {"28"}},
      {"block length", [&](LogonTest& t) { t.result_ = call(t, 27, 495, nullptr, 10000); }, hyvResRequestLength,
       {"27", "495", "496"}},
      {"reserved argument", [&](LogonTest& t) { t.result_ = call(t, 27, 496, &dummy, 10000); }, hyvResArgument,
       {"HyvSqlApiCall", "5", "0 expected"}},
      {"wait", [&](LogonTest& t) { t.result_ = call(t, 27, 496, nullptr, 5000); }, hyvResArgument,
       {"HyvSqlApiCall", "9", "a wait of 10000 ms expected"}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies testProfile().location, which no case changes, so it may run before the profile is
    // reset.
    fillRequest("ALICE", "s3cret");
    // A fresh profile has an empty homePath, so the next line has to set it again.
    testProfile() = TestProfile{};
    testProfile().homePath = home_;
    setUcs2HomePath(home_);
    std::filesystem::remove(standinFile("users"));
    ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "s3cret", 6), nullptr);
    // Clears the previous case's tokens and result as well, so that they cannot satisfy this
    // case's checks.
    std::memset(&session_, 0, sizeof session_);
    // 1 stands for "no call made yet". It cannot be mistaken for an outcome, since success is 0
    // and the refusal codes are negative.
    result_ = 1;
    c.spoil(*this);
    if (result_ == 1) result_ = logOn();
    EXPECT_EQ(result_, c.code);
    EXPECT_EQ(session_.block.lastResult, c.code);
    EXPECT_EQ(session_.block.state, hyvSessionClosed);
    EXPECT_EQ(sessionTokens(session_.block), c.tokens);
  }
}

// Both refusals must give the same code and just the user id as token; a difference would tell the
// caller which user ids are registered.
TEST_F(LogonTest, AnUnknownUserAndAWrongPasswordLookTheSame) {
  fillRequest("ALICE", "wrong");
  int32_t wrongPassword = logOn();
  // Copied now because the next logon overwrites the token field. The copy keeps all 70 bytes,
  // zeros included, which is why only its first five are compared below.
  std::string wrongTokens(session_.block.messageTokens, 70);
  fillRequest("MALLORY", "wrong");
  int32_t unknownUser = logOn();
  EXPECT_EQ(wrongPassword, unknownUser);
  EXPECT_EQ(sessionTokens(session_.block), Tokens{"MALLORY"});
  EXPECT_EQ(wrongTokens.substr(0, 5), "ALICE");
}

// The refused second logon must leave the running session as it was, still open and under the same
// number.
TEST_F(LogonTest, RefusesASecondLogonWhileTheSessionIsOpen) {
  ASSERT_EQ(logOn(), 0);
  uint32_t number = session_.block.sessionNumber;
  EXPECT_EQ(logOn(), hyvResSessionAlreadyOpen);
  EXPECT_EQ(sessionTokens(session_.block), Tokens{"ALICE"});
  EXPECT_EQ(session_.block.state, hyvSessionOpen);
  EXPECT_EQ(session_.block.sessionNumber, number);
}

TEST_F(LogonTest, RefusesADamagedSessionBlock) {
  // A value that is neither hyvSessionOpen nor hyvSessionClosed; the refusal reports it in
  // hexadecimal.
  session_.block.state = 0x12345678;
  EXPECT_EQ(logOn(), hyvResSessionDamaged);
  EXPECT_EQ(sessionTokens(session_.block), Tokens{"0x12345678"});
}

// The tokens live in the session block, so with a null block the return value is the only report
// the caller gets.
TEST_F(LogonTest, WithoutASessionBlockOnlyTheCodeTells) {
  EXPECT_EQ(HyvSqlApiCall(hyvRequestLogon, &request_, hyvLogonRequestLength, nullptr, nullptr,
                          nullptr, nullptr, nullptr, hyvLogonWaitMs),
            hyvResArgument);
}

TEST_F(LogonTest, LogoffEndsTheSessionAndANewLogonGetsANewNumber) {
  ASSERT_EQ(logOn(), 0);
  // Saved before the logoff, which sets the number in the block to 0.
  uint32_t first = session_.block.sessionNumber;
  EXPECT_EQ(Hyvxqutrcpt(&session_.block, session_.logoffValue), 0);
  EXPECT_EQ(session_.block.state, hyvSessionClosed);
  EXPECT_EQ(session_.block.userId[0], '\0');
  // The first logoff closed the session, so the same call now takes the closed branch and changes
  // only lastResult.
  EXPECT_EQ(Hyvxqutrcpt(&session_.block, session_.logoffValue), hyvResNoSession);
  ASSERT_EQ(logOn(), 0);
  EXPECT_NE(session_.block.sessionNumber, first);
}

TEST_F(LogonTest, TheTokensOfARefusedLogonSurviveTheLogoffAfterIt) {
  fillRequest("ALICE", "wrong");
  ASSERT_EQ(logOn(), hyvMfSecurityRefused);
  // No session is open here, so the logoff itself returns hyvResNoSession. Its result is ignored
  // because only the untouched token field matters.
  Hyvxqutrcpt(&session_.block, session_.logoffValue);
  EXPECT_EQ(sessionTokens(session_.block), Tokens{"ALICE"});
}

TEST_F(LogonTest, LogoffRefusesALogoffValueOtherThanZero) {
  ASSERT_EQ(logOn(), 0);
  // The value is checked before the state, so the call returns without ending the session or
  // writing to the block.
  EXPECT_EQ(Hyvxqutrcpt(&session_.block, 1), hyvResArgument);
  EXPECT_EQ(session_.block.state, hyvSessionOpen);
  EXPECT_EQ(Hyvxqutrcpt(nullptr, 0), hyvResArgument);
}

TEST_F(LogonTest, TheEntriesNobodyCallsRefuse) {
  struct Case {
    // The three entries share this signature, so one loop can call them all; each must put its own
    // name in the token field.
    int32_t (*entry)(HyvSessionBlock*);
    const char* name;
  } cases[] = {{Hyvxopen, "Hyvxopen"}, {Hyvxgetrcpt, "Hyvxgetrcpt"}, {Hyvxinitnet, "Hyvxinitnet"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.entry(&session_.block), hyvResFunctionUnavailable) << c.name;
    EXPECT_EQ(sessionTokens(session_.block), Tokens{c.name});
  }
}

}  // namespace
