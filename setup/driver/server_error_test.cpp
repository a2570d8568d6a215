/*
 * Checks the text made for a server result code: which file and record the code picks, how the
 * session's tokens fill that record, and what comes out when no record can be read. The fixture
 * writes numbered records into a directory under the base fixture's home and points params_ at it,
 * so an expected text such as "NET547 tok" names its own source. A test sets the tokens, and where
 * needed a file or the home path, before it calls format. The last test needs no fixture, because
 * formatInsertions gets everything through its arguments.
 */
#include "driver/server_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "driver/server_test_support.h"

namespace {

// A record: the text padded with blanks to 82 bytes.
std::string record(const std::string& text) {
  // Cutting and padding make each record exactly 82 bytes, so record n of a concatenated file
  // starts at byte n * 82.
  std::string r = text.substr(0, 82);
  r.resize(82, ' ');
  return r;
}

// Error message files in a directory of their own whose record n reads "<prefix><n> %s".
class ServerErrorTest : public servertest::ServerTest {
 public:
  // The base SetUp must run first, since it creates home_. The counts put the end of each file
  // where the code table expects it: 399 records end with number 398, which code -399 reads.
  void SetUp() override {
    ServerTest::SetUp();
    files_ = home_ + "/files";
    std::filesystem::create_directory(files_);
    writeNumbered("HYVRES.ERR", "RES", 399);
    writeNumbered("HYVNET.ERR", "NET", 548);
    writeNumbered("HYVMF.ERR", "MF", 2999);
    setHome(files_);
  }
  void writeNumbered(const char* name, const char* prefix, int count) {
    std::string content;
    for (int i = 0; i < count; ++i) content += record(prefix + std::to_string(i) + " %s");
    writeFile(name, content);
  }
  void writeFile(const char* name, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // formatter reads them. An existing file is replaced, not extended.
    std::ofstream(files_ + "/" + name, std::ios::binary) << content;
  }
  void setHome(const std::string& home) {
    std::memset(&params_, 0, sizeof params_);
    std::snprintf(params_.homePath, sizeof params_.homePath, "%s", home.c_str());
  }
  void setTokens(const std::string& tokens) {
    // Clearing the whole field first keeps the tail of a longer earlier token list from following
    // a shorter one. A list that fills the field leaves no terminator in it.
    std::memset(serverSession.block.messageTokens, 0, sizeof serverSession.block.messageTokens);
    std::memcpy(serverSession.block.messageTokens, tokens.data(),
                std::min(tokens.size(), sizeof serverSession.block.messageTokens));
  }
  std::string format(int32_t code, size_t size = 512) {
    // The filler is not NUL, so a NUL found below was written by the formatter.
    std::string out(size, '\x7F');
    formatServerError(code, &params_, out.data(), size);
    EXPECT_NE(out.find('\0'), std::string::npos);
    return out.c_str();
  }

  std::string files_;
  HyvConnectionParams params_{};
};

// String 666 of the shipped resource file.
const char kFallback[] = "The server reported error %s; its message text could not be read.";
std::string fallback(const std::string& code) {
  std::string text = kFallback;
  return text.replace(text.find("%s"), 2, code);
}

TEST_F(ServerErrorTest, TheCodeChoosesFileAndRecord) {
  setTokens("tok");
  struct Case {
    int32_t code;
    std::string expected;
  };
  // The table holds both ends of each range and the codes just outside them. -651 is record 0 of
  // the NET file and -1198 is record 547 (1198 - 651). Two ranges share the MF file: -4000 and
  // -30000 both give record 999.
  const Case cases[] = {
      {-1, "RES0 tok"},        {-2, "RES1 tok"},         {-399, "RES398 tok"},
      {-400, fallback("-400")}, {-650, fallback("-650")}, {-651, "NET0 tok"},
      {-1198, "NET547 tok"},   {-1199, fallback("-1199")}, {-3000, fallback("-3000")},
      {-3001, "MF0 tok"},      {-4000, "MF999 tok"},      {-4998, "MF1997 tok"},
      {-4999, fallback("-4999")}, {-29999, fallback("-29999")}, {-30000, "MF999 tok"},
      {-31999, "MF2998 tok"},  {-32000, fallback("-32000")}, {0, fallback("0")},
      {INT32_MIN, fallback("-2147483648")},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.code), c.expected) << c.code;
}

TEST_F(ServerErrorTest, TokensFillTheInsertionPointsInOrder) {
  writeFile("HYVRES.ERR", record("1=%s 2=%s 3=%s 4=%s 5=%s"));
  struct Case {
    std::string tokens;
    std::string expected;
  };
  // The byte FF separates tokens. The literals are split after it because a hex escape takes in
  // every hex digit that follows, so "\xFFB" would be read as one escape.
  const Case cases[] = {
      {"A\xFF" "B", "1=A 2=B 3= 4= 5="},
      {"A", "1=A 2= 3= 4= 5="},
      {"", "1= 2= 3= 4= 5="},
      {"a\xFF" "b\xFF" "c\xFF" "d\xFF" "e", "1=a 2=b 3=c 4=d 5=e"},
      // The fifth token is everything after the fourth separator.
      {"a\xFF" "b\xFF" "c\xFF" "d\xFF" "e\xFF" "f", "1=a 2=b 3=c 4=d 5=e\xFF" "f"},
      {"A  \xFF" "B   ", "1=A   2=B 3= 4= 5="},  // trailing blanks of the field are cut
      {std::string(70, 'x'), "1=" + std::string(70, 'x') + " 2= 3= 4= 5="},  // a full field
  };
  for (const Case& c : cases) {
    setTokens(c.tokens);
    EXPECT_EQ(format(-1), c.expected);
  }
}

TEST_F(ServerErrorTest, TrailingBlanksOfTheRecordAreCut) {
  writeFile("HYVRES.ERR", record("Short message."));
  setTokens("");
  EXPECT_EQ(format(-1), "Short message.");
}

TEST_F(ServerErrorTest, AShortOrMissingFileGivesTheFallback) {
  writeFile("HYVRES.ERR", record("first") + std::string(40, 'y'));
  EXPECT_EQ(format(-1), "first");
  EXPECT_EQ(format(-2), fallback("-2"));  // the record would end at byte 164 of 122
  std::filesystem::remove(files_ + "/HYVNET.ERR");
  EXPECT_EQ(format(-651), fallback("-651"));
}

TEST_F(ServerErrorTest, TheHomePathMayEndInASlashAndMustFitThePathBuffer) {
  setTokens("t");
  setHome(files_ + "/");
  EXPECT_EQ(format(-1), "RES0 t");
  // A home path that leaves no room for the file name in 256 bytes is not cut.
  setHome("/" + std::string(250, 'd'));
  // The home path has 251 characters and HYVRES.ERR adds 10, which is over 256 even before a slash
  // and the terminator.
  EXPECT_EQ(format(-1), fallback("-1"));
}

TEST_F(ServerErrorTest, AHostileRecordPrintsEverythingButPercentSLiterally) {
  // Only a plain "%s" uses up a token. The five tokens fill the first five of the ten, while "%5s"
  // and "%-s" stay as text and take none.
  writeFile("HYVRES.ERR", record("%n%d%x%5s%-s%% %s %s %s %s %s %s %s %s %s %s"));
  setTokens("a\xFF" "b\xFF" "c\xFF" "d\xFF" "e");
  EXPECT_EQ(format(-1), "%n%d%x%5s%-s% a b c d e %s %s %s %s %s");
}

TEST_F(ServerErrorTest, TheOutputIsBoundedByTheCallersBuffer) {
  setTokens(std::string(70, 'x'));
  struct Case {
    size_t size;
    std::string expected;
  };
  // The size includes the terminator: 1 leaves room for no text, and 8 leaves seven characters, so
  // the cut falls inside the inserted token.
  const Case cases[] = {{1, ""}, {2, "R"}, {8, "RES0 xx"}, {512, "RES0 " + std::string(70, 'x')}};
  for (const Case& c : cases) EXPECT_EQ(format(-1, c.size), c.expected) << c.size;
}

TEST_F(ServerErrorTest, TheStandInsMessageFilesGiveTheirTexts) {
  setHome(home_);  // the fixture's home holds copies of the shipped files
  setTokens("ALICE");
  EXPECT_EQ(format(-30100), "HYV30100E Security check failed for user ALICE: user id or password not valid.");
}

TEST(FormatInsertions, OnlyPercentSTakesTheTexts) {
  // The null text still uses up its place: "%s-%s-%s-%s" gives "A--C-%s", with C in third place.
  const char* texts[] = {"A", nullptr, "C"};
  struct Case {
    const char* format;
    size_t count;
    const char* expected;
  };
  const Case cases[] = {
      {"%s-%s-%s-%s", 3, "A--C-%s"}, {"%s", 0, "%s"},  {"100%% %s", 1, "100% A"},
      {"%", 3, "%"},                 {"x%", 3, "x%"},  {"%S %ls %s", 1, "%S %ls A"},
  };
  for (const Case& c : cases) {
    char out[64];
    formatInsertions(c.format, texts, c.count, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.format;
  }
}

}  // namespace
