// The profile access: its two implementations (the store's parse of the file, and the
// installer's own functions where the installer cannot name its file) answer one table
// of reads and leave the same profile after one sequence of writes.
#include "kqutl16/profile_access.h"

#include <gtest/gtest.h>
#include <odbcinst.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kqutl16/installer.h"
#include "kqutl16/ram.h"
#include "private_odbc_ini_test_support.h"

namespace {

const char kFixture[] =
    "# kept by the file-backed access\n"
    "[one]\n"
    "Driver=HYV ODBC Driver\n"
    "Description = first one\n"
    "\n"
    "[Two]\n"
    "K=v\n";

enum class Backend { file, installer };

class ProfileAccessTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ini_.ready());
    SQLSetConfigMode(ODBC_USER_DSN);
    std::ofstream(path()) << kFixture;
    installer().clearIniCache();
    if (GetParam() == Backend::installer) withoutFile_.emplace();
  }
  void TearDown() override {
    withoutFile_.reset();
    SQLSetConfigMode(ODBC_BOTH_DSN);
  }
  std::string path() const { return ini_.directory() + "/odbc.ini"; }

  PrivateOdbcIni ini_;
  std::optional<InstallerWithoutFileNames> withoutFile_;
};

// A list of NUL-separated items as "a|b|".
std::string listed(const char* list) {
  std::string text;
  for (const char* at = list; *at; at += std::strlen(at) + 1) text += std::string(at) + "|";
  return text;
}

TEST_P(ProfileAccessTest, ReadsAnswerAlike) {
  for (ProfileAccessKind kind : {ProfileAccessKind::read, ProfileAccessKind::write}) {
    SCOPED_TRACE(kind == ProfileAccessKind::read ? "read" : "write");
    ProfileAccess* profile = nullptr;
    ProfileStoreError error{};
    ASSERT_EQ(profileAccessOpen(kind, &profile, &error), ProfileStatus::ok) << error.message;
    struct Case {
      const char* section;
      const char* key;
      size_t size;
      ProfileStatus status;
      std::string value;
      size_t length;
    };
    const Case cases[] = {
        {"one", "Description", 64, ProfileStatus::ok, "first one", 9},
        {"ONE", "DESCRIPTION", 64, ProfileStatus::ok, "first one", 9},  // names without regard to case
        {"one", "Description", 4, ProfileStatus::ok, "fir", 9},         // cut; the whole length told
        {"one", "Missing", 64, ProfileStatus::missing, "", 0},
        {"none", "Driver", 64, ProfileStatus::missing, "", 0},
        {"Two", "K", 64, ProfileStatus::ok, "v", 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.section) + "/" + c.key + " in " + std::to_string(c.size));
      char out[64];
      std::memset(out, '#', sizeof out);
      size_t length = 99;
      EXPECT_EQ(profileAccessGet(profile, c.section, c.key, out, c.size, &length), c.status);
      EXPECT_EQ(std::string(out), c.value);
      EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(profileAccessHasSection(profile, "two"), ProfileStatus::ok);
    EXPECT_EQ(profileAccessHasSection(profile, "none"), ProfileStatus::missing);
    char* keys = nullptr;
    size_t length = 0;
    ASSERT_EQ(profileAccessKeysWhole(profile, "one", &keys, &length), ProfileStatus::ok);
    EXPECT_EQ(listed(keys), "Driver|Description|");
    EXPECT_EQ(length, std::string("Driver|Description||").size());
    ramFree(keys);
    EXPECT_EQ(profileAccessKeysWhole(profile, "none", &keys, &length), ProfileStatus::missing);
    EXPECT_EQ(keys, nullptr);
    // A key list cut to what fits whole.
    char small[10];
    EXPECT_EQ(profileAccessKeys(profile, "one", small, sizeof small, &length), ProfileStatus::ok);
    EXPECT_EQ(listed(small), "Driver|");
    EXPECT_EQ(length, std::string("Driver|Description||").size());
    profileAccessClose(profile);
  }
}

TEST_P(ProfileAccessTest, AReadFindsSectionsAndWalksThemInFileOrder) {
  ProfileAccess* profile = nullptr;
  ASSERT_EQ(profileAccessOpen(ProfileAccessKind::read, &profile, nullptr), ProfileStatus::ok);
  char* text = nullptr;
  size_t length = 0;
  ASSERT_EQ(profileAccessSectionsWhole(profile, &text, &length), ProfileStatus::ok);
  EXPECT_EQ(listed(text), "one|Two|");
  ramFree(text);
  ASSERT_EQ(profileAccessSectionNameWhole(profile, "TWO", &text, &length), ProfileStatus::ok);
  EXPECT_EQ(std::string(text, length), "Two");
  ramFree(text);
  EXPECT_EQ(profileAccessSectionNameWhole(profile, "none", &text, &length), ProfileStatus::missing);

  std::vector<std::string> rows;
  static const char* const keys[] = {"Driver", "Description"};
  auto visit = [](void* context, ProfileAccessText name, const ProfileAccessText* values) {
    auto* seen = static_cast<std::vector<std::string>*>(context);
    std::string row(name.bytes, name.length);
    for (int k = 0; k < 2; ++k) row += "|" + (values[k].bytes ? std::string(values[k].bytes, values[k].length) : "-");
    seen->push_back(row);
  };
  ASSERT_EQ(profileAccessWalk(profile, keys, 2, visit, &rows), ProfileStatus::ok);
  EXPECT_EQ(rows, (std::vector<std::string>{"one|HYV ODBC Driver|first one", "Two|-|-"}));
  // Writes are refused on a read.
  EXPECT_EQ(profileAccessSet(profile, "one", "K", "v"), ProfileStatus::failed);
  profileAccessClose(profile);
}

TEST_P(ProfileAccessTest, WritesLeaveTheSameProfile) {
  ProfileAccess* profile = nullptr;
  ProfileStoreError error{};
  ASSERT_EQ(profileAccessOpen(ProfileAccessKind::write, &profile, &error), ProfileStatus::ok) << error.message;
  EXPECT_STREQ(profileAccessPath(profile), path().c_str());
  EXPECT_EQ(profileAccessSet(profile, "one", "Server", "h1"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessSet(profile, "one", "Description", "changed"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessRemoveKey(profile, "one", "Driver"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessRemoveKey(profile, "one", "Missing"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessRenameSection(profile, "Two", "Three"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessRenameSection(profile, "none", "other"), ProfileStatus::missing);
  EXPECT_EQ(profileAccessRemoveSection(profile, "none"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessSet(profile, "new", "A", "1"), ProfileStatus::ok);
  // The access reads what it changed.
  char out[32];
  EXPECT_EQ(profileAccessGet(profile, "three", "K", out, sizeof out, nullptr), ProfileStatus::ok);
  EXPECT_STREQ(out, "v");
  EXPECT_EQ(profileAccessCommit(profile, &error), ProfileStatus::ok) << error.message;
  EXPECT_TRUE(profileAccessChanged(profile));
  profileAccessClose(profile);

  // The file as the installer itself reads it.
  installer().clearIniCache();
  withoutFile_.reset();
  auto value = [](const char* section, const char* key) {
    char got[64] = "";
    SQLGetPrivateProfileString(section, key, "<none>", got, sizeof got, "ODBC.INI");
    return std::string(got);
  };
  EXPECT_EQ(value("one", "Server"), "h1");
  EXPECT_EQ(value("one", "Description"), "changed");
  EXPECT_EQ(value("one", "Driver"), "<none>");
  EXPECT_EQ(value("Three", "K"), "v");
  EXPECT_EQ(value("Two", "K"), "<none>");
  EXPECT_EQ(value("new", "A"), "1");
}

// The implementation is chosen when the access opens and kept to its close: the file-
// backed one keeps the file's comment, the installer's own writer drops it, whatever
// the installer can do by the time of the write.
TEST_P(ProfileAccessTest, TheImplementationChosenAtOpenStaysToTheClose) {
  ProfileAccess* profile = nullptr;
  ProfileStoreError error{};
  ASSERT_EQ(profileAccessOpen(ProfileAccessKind::write, &profile, &error), ProfileStatus::ok) << error.message;
  const bool fileBacked = GetParam() == Backend::file;
  if (fileBacked) {
    withoutFile_.emplace();
  } else {
    withoutFile_.reset();
  }
  EXPECT_EQ(profileAccessSet(profile, "one", "Server", "h1"), ProfileStatus::ok);
  EXPECT_EQ(profileAccessCommit(profile, &error), ProfileStatus::ok) << error.message;
  profileAccessClose(profile);
  std::ifstream in(path());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("# kept by the file-backed access") != std::string::npos, fileBacked) << text.str();
  EXPECT_NE(text.str().find("Server"), std::string::npos) << text.str();
}

std::string backendName(const ::testing::TestParamInfo<Backend>& tested) {
  return tested.param == Backend::file ? "File" : "Installer";
}

INSTANTIATE_TEST_SUITE_P(Backends, ProfileAccessTest, ::testing::Values(Backend::file, Backend::installer),
                         backendName);

// A list the reader cuts at a full buffer without a sign is read whole once the buffer
// has grown; a reader that fails, or a list beyond the bound, gives none.
TEST(ProfileAccessList, GrowsUntilTheListFits) {
  struct Source {
    std::string list;  // NUL-separated, without its closing NUL
    bool fails;
  };
  auto read = [](void* context, char* out, int size) {
    const auto* source = static_cast<const Source*>(context);
    if (source->fails) return -1;
    // As the installer does: the bytes that fit, the rest cut off without a sign.
    size_t used = std::min(source->list.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, source->list.data(), used);
    out[used] = '\0';
    return static_cast<int>(used);
  };
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "key" + std::to_string(i) + '\0';
  const struct {
    Source source;
    ProfileStatus status;
    size_t items;
  } cases[] = {
      {{std::string("a\0b\0", 4), false}, ProfileStatus::ok, 2},
      {{many, false}, ProfileStatus::ok, 2000},  // about 15 KB: grown twice
      {{"", false}, ProfileStatus::ok, 0},
      {{"a", true}, ProfileStatus::failed, 0},
      {{std::string(5u << 20, 'x') + '\0', false}, ProfileStatus::failed, 0},  // one item beyond the bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source.list.substr(0, 10));
    char* list = nullptr;
    EXPECT_EQ(profileReadGrowingList(read, const_cast<Source*>(&c.source), &list), c.status);
    size_t items = 0;
    for (const char* at = list; at && *at; at += std::strlen(at) + 1) ++items;
    EXPECT_EQ(items, c.items);
    if (c.items == 2000) {
      EXPECT_STREQ(list + many.size() - std::strlen("key1999") - 1, "key1999");
    }
    EXPECT_EQ(list == nullptr, c.status != ProfileStatus::ok);
    ramFree(list);
  }
}

// Every allocation of an open, a change and a commit failing in turn: each run ends ok or
// out of memory, nothing leaks, and a failed run leaves the file as it was.
TEST(ProfileAccessAllocation, EachFailureLeavesTheFileAndNoBlock) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  SQLSetConfigMode(ODBC_USER_DSN);
  const std::string path = ini.directory() + "/odbc.ini";
  std::ofstream(path) << kFixture;
  auto contents = [&] {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const long live = ramLiveBlocks();
  bool succeeded = false;
  for (long n = 1; n < 200 && !succeeded; ++n) {
    std::ofstream(path) << kFixture;
    ramFailNth(n);
    ProfileAccess* profile = nullptr;
    ProfileStoreError error{};
    ProfileStatus status = profileAccessOpen(ProfileAccessKind::write, &profile, &error);
    if (status == ProfileStatus::ok) status = profileAccessSet(profile, "one", "Server", "h1");
    if (status == ProfileStatus::ok) status = profileAccessCommit(profile, &error);
    profileAccessClose(profile);
    const bool failed = ramFailureHappened();
    ramFailNth(0);
    SCOPED_TRACE("allocation " + std::to_string(n));
    EXPECT_EQ(ramLiveBlocks(), live);
    if (status == ProfileStatus::ok && !failed) {
      succeeded = true;
    } else if (status != ProfileStatus::ok) {
      EXPECT_EQ(contents(), kFixture);
    }
  }
  EXPECT_TRUE(succeeded);
  EXPECT_NE(contents().find("Server=h1"), std::string::npos);
  SQLSetConfigMode(ODBC_BOTH_DSN);
}

}  // namespace
