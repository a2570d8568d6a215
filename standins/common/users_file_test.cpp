// The users file: salted hashes written by setUserPassword, checked by checkPassword.
#include "users_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the users file functions against a real directory tree, a new one under /tmp for each test.
// Tests create users through setUserPassword, then damage or replace the file behind its back and
// look at the answer of checkPassword. The check helper leaves the reason in problem_, which the
// tests compare word for word to see which check refused. Since each test has its own home, they
// don't depend on their order.
class UsersFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the generated name in place of the X characters.
    char pattern[] = "/tmp/hyvstandin-users-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  // Passes the length separately, as the password need not be terminated. Each call overwrites
  // problem_, so it must be examined before the next one.
  PasswordCheck check(const char* user, const std::string& password) {
    return checkPassword(home_.c_str(), user, password.data(), password.size(), problem_,
                         sizeof problem_);
  }
  std::string path() const { return home_ + "/.hyvstandin/users"; }
  std::string contents() const {
    std::ifstream in(path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the next check. Writing in place keeps the file's mode, which a new file might not have.
  void writeContents(const std::string& text) { std::ofstream(path()) << text; }

  std::string home_;
  char problem_[96] = {};
};

// The refused cases cover a password one byte short, one byte long, another user's and empty, and
// an id that differs only in case or is unknown.
TEST_F(UsersFileTest, AcceptsOnlyTheRightPasswordOfAKnownUser) {
  ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "s3cret", 6), nullptr);
  ASSERT_EQ(setUserPassword(home_.c_str(), "BOB", "other", 5), nullptr);
  struct Case {
    const char* user;
    std::string password;
    PasswordCheck expected;
  } cases[] = {
      {"ALICE", "s3cret", PasswordCheck::accepted},
      {"BOB", "other", PasswordCheck::accepted},
      {"ALICE", "s3cre", PasswordCheck::refused},
      {"ALICE", "s3cret!", PasswordCheck::refused},
      {"ALICE", "other", PasswordCheck::refused},
      {"alice", "s3cret", PasswordCheck::refused},  // user ids are compared exactly
      {"CAROL", "s3cret", PasswordCheck::refused},
      {"ALICE", "", PasswordCheck::refused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check(c.user, c.password), c.expected) << c.user << " / " << c.password;
}

TEST_F(UsersFileTest, StoresASaltedHashNeverThePassword) {
  ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "s3cret", 6), nullptr);
  ASSERT_EQ(setUserPassword(home_.c_str(), "BOB", "s3cret", 6), nullptr);
  std::string text = contents();
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  std::istringstream lines(text);
  std::string alice, bob;
  // Relies on new entries being appended: ALICE was added first and stands on the first line.
  std::getline(lines, alice);
  std::getline(lines, bob);
  // 6 + 32 + 1 + 64 = 103 characters: two hex digits for each of the 16 salt and 32 hash bytes.
  ASSERT_EQ(alice.size(), std::string("ALICE:").size() + 32 + 1 + 64);
  // The same password under different salts gives different hashes.
  EXPECT_NE(alice.substr(6), bob.substr(4));
  struct stat info {};
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  // Reading and writing for the owner alone, whatever the umask of the test run.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UsersFileTest, ReplacesAndRemovesUsers) {
  ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "first", 5), nullptr);
  ASSERT_EQ(setUserPassword(home_.c_str(), "BOB", "bobpw", 5), nullptr);
  // Replaces the existing entry. If the old line stayed, it would come first and "first" would
  // still be accepted.
  ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "second", 6), nullptr);
  EXPECT_EQ(check("ALICE", "first"), PasswordCheck::refused);
  EXPECT_EQ(check("ALICE", "second"), PasswordCheck::accepted);
  EXPECT_EQ(check("BOB", "bobpw"), PasswordCheck::accepted);
  ASSERT_EQ(removeUser(home_.c_str(), "ALICE"), nullptr);
  // Refused, not registerUnusable: the file still exists and is well formed, with BOB in it.
  EXPECT_EQ(check("ALICE", "second"), PasswordCheck::refused);
  EXPECT_EQ(check("BOB", "bobpw"), PasswordCheck::accepted);
}

TEST_F(UsersFileTest, AMissingOrDamagedFileRefusesEveryLogon) {
  // Not even the directory exists yet, and this too must be reported as a missing file.
  EXPECT_EQ(check("ALICE", "s3cret"), PasswordCheck::registerUnusable);
  EXPECT_STREQ(problem_, "the users file does not exist");
  ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "s3cret", 6), nullptr);
  std::string good = contents();
  // Both have the right length and valid digits, so a damaged line built from them fails for its
  // one intended defect.
  const std::string salt(32, 'a');
  const std::string hash(64, 'b');
  // Among them are a hash of 63 digits, one of 65 characters, a salt of 15 bytes, an id with
  // blanks and a line longer than the reader's 168-byte buffer.
  const std::string damages[] = {
      "ALICE\n",
      "BOB::\n",
      "BOB:" + salt + "\n",
      "B O B:" + salt + ":" + hash + "\n",
      "BOB:" + salt + ":" + hash.substr(1) + "\n",
      "BOB:" + salt.substr(2) + ":" + hash + "\n",
      "BOB:" + salt + ":" + hash + "x\n",
      std::string(300, 'Z') + "\n",
  };
  for (const std::string& damage : damages) {
    writeContents("# comment\n\n" + good + damage);
    EXPECT_EQ(check("ALICE", "s3cret"), PasswordCheck::registerUnusable) << damage;
    EXPECT_STREQ(problem_, "line 4 of the users file is malformed") << damage;
  }
  // The control: without the damaged line the same text works, so comment and blank line were not
  // the cause.
  writeContents("# comment\n\n" + good);
  EXPECT_EQ(check("ALICE", "s3cret"), PasswordCheck::accepted);
}

TEST_F(UsersFileTest, RefusesBadUserIdsAndPasswords) {
  // The last two are DEL, just above the printable range, and a two-byte UTF-8 letter.
  const char* badIds[] = {"", "A B", "A:B", "A\tB", "\x7f", "\xc3\xa9"};
  for (const char* id : badIds) {
    EXPECT_FALSE(isValidUserId(id)) << id;
    EXPECT_NE(setUserPassword(home_.c_str(), id, "pw", 2), nullptr) << id;
  }
  // Both sides of the length limit: 64 bytes pass, 65 don't.
  EXPECT_TRUE(isValidUserId(std::string(64, 'U').c_str()));
  EXPECT_FALSE(isValidUserId(std::string(65, 'U').c_str()));
  EXPECT_NE(setUserPassword(home_.c_str(), "ALICE", "", 0), nullptr);
  std::string tooLong(65, 'p');
  EXPECT_NE(setUserPassword(home_.c_str(), "ALICE", tooLong.data(), tooLong.size()), nullptr);
  EXPECT_NE(setUserPassword("relative/home", "ALICE", "pw", 2), nullptr);
}

// The files hold password hashes: only a regular file of the user in a directory of the
// user's own, which nobody else may write, is read or replaced. A FIFO is refused at
// once instead of hanging the logon.
TEST_F(UsersFileTest, UntrustedFilesAndDirectoriesAreRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    // Gets the directory and the users file path, and spoils one property of a register that was
    // valid until then.
    std::function<void(const std::string& dir, const std::string& users)> spoil;
    const char* problem;
  };
  const char* fileRefused = "the users file is not a regular file of the user, or others may write it";
  const Case cases[] = {
      {"a FIFO", [](auto&, auto& users) { std::filesystem::remove(users); mkfifo(users.c_str(), 0600); },
       fileRefused},
      {"a link", [](auto& dir, auto& users) {
         // The link leads to the intact file, so it is refused for being a link and not for its
         // content.
         std::filesystem::rename(users, dir + "/real");
         std::filesystem::create_symlink(dir + "/real", users);
       }, fileRefused},
      {"a file others may write", [](auto&, auto& users) { chmod(users.c_str(), 0622); }, fileRefused},
      {"a directory others may write", [](auto& dir, auto&) { chmod(dir.c_str(), 0777); },
       "the directory .hyvstandin is not the user's own or others may write it"},
      {"a linked directory", [](auto& dir, auto&) {
         // The users file can still be opened through the link; the separate directory check has
         // to refuse it.
         std::filesystem::rename(dir, dir + ".real");
         std::filesystem::create_directory_symlink(dir + ".real", dir);
       }, "the directory .hyvstandin is not a directory"},
  };
  for (const Case& c : cases) {
    // Clears what an earlier case left. For a link, remove_all deletes the link and not its
    // target, hence the separate removal of the renamed directory.
    std::filesystem::remove_all(home_ + "/.hyvstandin.real");
    std::filesystem::remove_all(home_ + "/.hyvstandin");
    ASSERT_EQ(setUserPassword(home_.c_str(), "ALICE", "s3cret", 6), nullptr);
    c.spoil(home_ + "/.hyvstandin", path());
    EXPECT_EQ(check("ALICE", "s3cret"), PasswordCheck::registerUnusable) << c.what;
    EXPECT_STREQ(problem_, c.problem) << c.what;
    // Writing must be refused as well, or a password change would replace the suspicious file.
    EXPECT_NE(setUserPassword(home_.c_str(), "BOB", "pw", 2), nullptr) << c.what << ": nothing is replaced";
    chmod((home_ + "/.hyvstandin").c_str(), 0700);
  }
}

}  // namespace
