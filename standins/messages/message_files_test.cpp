// The built error message files: 82-byte records, a record at the place the
// code-to-record rule gives for every code the stand-ins return, and a generator that
// refuses faulty sources.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server_messages.h"
#include "standins/standin_results.h"

namespace {

// A file that cannot be opened gives an empty string, so callers notice a missing file by its
// missing bytes.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Cuts out one record and strips its padding. Record 1099 starts at byte 1099 * 82 = 90118. A
// blank record gives "", while a record past the end gives a marker text, so the two cannot be
// confused.
std::string recordText(const std::string& file, int32_t record) {
  std::string bytes = readAll(file);
  size_t start = static_cast<size_t>(record) * messageRecordSize;
  if (start + messageRecordSize > bytes.size()) return "<beyond the end>";
  std::string text = bytes.substr(start, messageRecordSize);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(MessageFilesTest, EveryStandinCodeHasItsRecord) {
  for (int32_t code : hyvAllStandinResults) {
    MessageRecordPlace place{};
    ASSERT_TRUE(messageRecordFor(code, place)) << code;
    std::string text = recordText(std::string(HYV_STANDIN_MESSAGE_DIR) + "/" + place.fileName,
                                  place.record);
    // Each text begins with its message id, HYV and the code's digits.
    std::string id = "HYV" + std::to_string(-code);
    // Pads the number to four digits: code -651 gives "HYV651", six characters, and so becomes
    // "HYV0651". Five-digit codes such as -30100 stay as they are.
    if (id.size() < 7) id = "HYV" + std::string(7 - id.size(), '0') + std::to_string(-code);
    EXPECT_EQ(text.substr(0, id.size() + 1), id + "E") << code << ": " << text;
  }
}

TEST(MessageFilesTest, FilesAreWholeRecordsOfPrintableText) {
  for (const char* name : {"HYVRES.ERR", "HYVNET.ERR", "HYVMF.ERR"}) {
    std::string bytes = readAll(std::string(HYV_STANDIN_MESSAGE_DIR) + "/" + name);
    ASSERT_FALSE(bytes.empty()) << name;
    // There are no line ends between records; a remainder would mean that some record is not 82
    // bytes long.
    EXPECT_EQ(bytes.size() % messageRecordSize, 0u) << name;
    for (unsigned char c : bytes) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << name;
  }
  // Records no code uses are blank.
  EXPECT_EQ(recordText(std::string(HYV_STANDIN_MESSAGE_DIR) + "/HYVRES.ERR", 0), "");
}

TEST(MessageFilesTest, TheRecordOfAKnownCodeCarriesItsInsertionPoints) {
  MessageRecordPlace place{};
  ASSERT_TRUE(messageRecordFor(hyvMfSecurityRefused, place));
  // Code -30000 sits on record 999, as the generator test below shows, and -30100 lies 100 records
  // further on.
  EXPECT_EQ(place.record, 1099);
  EXPECT_EQ(recordText(std::string(HYV_STANDIN_MESSAGE_DIR) + "/HYVMF.ERR", place.record),
            "HYV30100E Security check failed for user %s: user id or password not valid.");
}

// Runs the real generator program on small sources, each test in its own temporary directory.
class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/hyvstandin-messages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the generator's exit code: 0 when built, 1 for a refused source, 2 for wrong usage. -1
  // means the command did not exit normally, which matches no expected value. The name matters,
  // since the generator derives the .ERR file from it.
  int run(const std::string& name, const std::string& source) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << source;
    std::string command = std::string("'") + HYV_STANDIN_MAKE_ERROR_FILES + "' '" + dir_ + "' '" +
                          dir_ + "/table.inc' '" + path + "' 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir_;
};

TEST_F(GeneratorTest, BuildsRecordsAtTheirPlaces) {
  ASSERT_EQ(run("HYVMF.txt", "# comment\n\n-3003 HYV3003E third %s\n-30000 HYV30000E last\n"), 0);
  std::string bytes = readAll(dir_ + "/HYVMF.ERR");
  // The highest record used is 999, so the file holds 1000; the unused ones are written as blanks.
  ASSERT_EQ(bytes.size(), 1000 * messageRecordSize);
  // The text is 17 characters long, and blanks fill the rest of its 82 bytes.
  EXPECT_EQ(bytes.substr(2 * messageRecordSize, messageRecordSize),
            "HYV3003E third %s" + std::string(messageRecordSize - 17, ' '));
  EXPECT_EQ(bytes.substr(999 * messageRecordSize, 16), "HYV30000E last  ");
  EXPECT_EQ(readAll(dir_ + "/table.inc").find("{-3003, \"HYV3003E third %s\"},") != std::string::npos,
            true);
}

// Several sources sit just past a limit: 83 characters where 82 fit, six insertion points where
// five are allowed. -4000 and -30000 are both valid codes for HYVMF but fall on record 999
// together.
TEST_F(GeneratorTest, RefusesFaultySources) {
  struct Case {
    const char* name;
    std::string source;
  } cases[] = {
      {"HYVRES.txt", "-651 belongs to HYVNET\n"},
      {"HYVMF.txt", "-4000 first\n-30000 same record\n"},
      {"HYVRES.txt", "-1 " + std::string(83, 'x') + "\n"},
      {"HYVRES.txt", "-1 tab\there\n"},
      {"HYVRES.txt", "-1 percent %d\n"},
      {"HYVRES.txt", "-1 %s%s%s%s%s%s\n"},
      {"HYVRES.txt", "-1 trailing blank \n"},
      {"HYVRES.txt", "1 positive\n"},
      {"HYVRES.txt", "-1x text\n"},
      {"HYVRES.txt", "-1 no line end"},
      {"OTHER.txt", "-1 text\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name, c.source), 1) << c.source;
}

}  // namespace
