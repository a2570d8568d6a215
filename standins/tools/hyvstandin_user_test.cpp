// The hyvstandin-user tool, run as the sandbox runs it: the password on standard input,
// the user then able to log on through the stand-in server client.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "standin_fixture.h"

namespace {

class UserToolTest : public StandinTest {
 public:
  // Runs the tool with arguments, feeding input on standard input; returns its status.
  int runTool(const std::string& arguments, const std::string& input) {
    std::string command = std::string("'") + HYVSTANDIN_USER_TOOL + "' " + arguments + " 2>/dev/null";
    FILE* tool = popen(command.c_str(), "w");
    if (tool == nullptr) return -1;
    std::fwrite(input.data(), 1, input.size(), tool);
    int status = pclose(tool);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(UserToolTest, AddsAUserWhoCanThenLogOn) {
  ASSERT_EQ(runTool("--home '" + home_ + "' add SANDBOX", "pa55word\n"), 0);
  std::string users = readFile(standinFile("users"));
  EXPECT_NE(users.find("SANDBOX:"), std::string::npos);
  EXPECT_EQ(users.find("pa55word"), std::string::npos);
  fillRequest("SANDBOX", "pa55word");
  EXPECT_EQ(logOn(), 0);
}

TEST_F(UserToolTest, AddingAgainSetsANewPassword) {
  ASSERT_EQ(runTool("--home '" + home_ + "' add SANDBOX", "first"), 0);
  ASSERT_EQ(runTool("--home '" + home_ + "' add SANDBOX", "second\r\n"), 0);
  fillRequest("SANDBOX", "first");
  EXPECT_EQ(logOn(), hyvMfSecurityRefused);
  fillRequest("SANDBOX", "second");
  EXPECT_EQ(logOn(), 0);
}

TEST_F(UserToolTest, RemovesAUser) {
  ASSERT_EQ(runTool("--home '" + home_ + "' remove ALICE", ""), 0);
  EXPECT_EQ(logOn(), hyvMfSecurityRefused);
}

TEST_F(UserToolTest, RefusesBadUse) {
  struct Case {
    std::string arguments;
    std::string input;
    int status;
  } cases[] = {
      {"--home '" + home_ + "' add SANDBOX", "", 1},                     // empty password
      {"--home '" + home_ + "' add SANDBOX", std::string(65, 'p'), 1},   // too long
      {"--home '" + home_ + "' add 'SAND BOX'", "pw", 1},                // bad user id
      {"--home relative add SANDBOX", "pw", 1},
      {"--home '" + home_ + "' add SANDBOX pw", "", 2},                  // no password in argv
      {"--home '" + home_ + "' rename SANDBOX", "", 2},
      {"add SANDBOX", "pw", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(runTool(c.arguments, c.input), c.status) << c.arguments;
}

}  // namespace
