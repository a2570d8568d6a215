#include "kqutl16/profile_store.h"

#include <gtest/gtest.h>
#include <odbcinst.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kqutl16/profile.h"
#include "kqutl16/ram.h"
#include "private_odbc_ini_test_support.h"
#include "temp_directory_test_support.h"

namespace {

// The tables below give a reader's result as one number: the whole length when found, -1
// for a missing section or key, -2 for any other status.
template <typename Read>
long lengthOf(Read read) {
  size_t length = 0;
  const ProfileStatus status = read(&length);
  return status == ProfileStatus::ok ? static_cast<long>(length) : status == ProfileStatus::missing ? -1 : -2;
}
long storeGet(const ProfileStore* store, const char* section, const char* key, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileStoreGet(store, section, key, out, size, length); });
}
long readKeys(const char* section, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileStoreReadKeys(section, out, size, length); });
}
long snapshotGet(const ProfileSnapshot* snapshot, const char* section, const char* key, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileSnapshotGet(snapshot, section, key, out, size, length); });
}
long snapshotKeys(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileSnapshotKeys(snapshot, section, out, size, length); });
}
long snapshotSectionName(const ProfileSnapshot* snapshot, const char* section, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileSnapshotSectionName(snapshot, section, out, size, length); });
}
long snapshotNameAt(const ProfileSnapshot* snapshot, size_t index, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileSnapshotNameAt(snapshot, index, out, size, length); });
}
long snapshotGetAt(const ProfileSnapshot* snapshot, size_t index, const char* key, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileSnapshotGetAt(snapshot, index, key, out, size, length); });
}
long snapshotSections(const ProfileSnapshot* snapshot, char* out, size_t size) {
  return lengthOf([&](size_t* length) { return profileSnapshotSections(snapshot, out, size, length); });
}

// Opens as the store does; null exactly when the status is not ok.
ProfileStore* openFile(const std::string& path, ProfileStoreError* error) {
  ProfileStore* store = nullptr;
  ProfileStatus status = profileStoreOpenFile(path.c_str(), &store, error);
  EXPECT_EQ(status == ProfileStatus::ok, store != nullptr);
  return store;
}
ProfileStore* openCurrent(ProfileStoreError* error) {
  ProfileStore* store = nullptr;
  ProfileStatus status = profileStoreOpen(&store, error);
  EXPECT_EQ(status == ProfileStatus::ok, store != nullptr);
  return store;
}
ProfileSnapshot* openSnapshot() {
  ProfileSnapshot* snapshot = nullptr;
  ProfileStatus status = profileSnapshotOpen(&snapshot);
  EXPECT_EQ(status == ProfileStatus::ok, snapshot != nullptr);
  return snapshot;
}
ProfileSnapshot* openSection(const char* section) {
  ProfileSnapshot* snapshot = nullptr;
  ProfileStatus status = profileSnapshotOpenSection(section, &snapshot);
  EXPECT_EQ(status == ProfileStatus::ok, snapshot != nullptr);
  return snapshot;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A staged change: set (key and value), remove (section only) or rename (key is the new name).
struct Change {
  enum { set, remove, rename, removeKey } kind;
  const char* section;
  const char* key;
  const char* value;
};

TEST(ProfileStore, CommitChangesOnlyTheTargetSectionAndKeepsEveryOtherByte) {
  struct Case {
    const char* before;
    std::vector<Change> changes;
    const char* after;
  };
  const Case cases[] = {
      // an entry replaced where it stands; comments, spacing and the next section kept
      {"; top\n[a]\nK = old\n# in\nL=1\n\n[b]\nK = v\n", {{Change::set, "a", "K", "new"}},
       "; top\n[a]\nK=new\n# in\nL=1\n\n[b]\nK = v\n"},
      // a new entry behind the section's last entry, before its trailing lines
      {"[a]\nK=1\n\n# about b\n[b]\n", {{Change::set, "a", "N", "2"}}, "[a]\nK=1\nN=2\n\n# about b\n[b]\n"},
      // a new section at the end, behind an empty line, as the installer writes it
      {"[a]\nK=1\n", {{Change::set, "n", "K", "v"}, {Change::set, "n", "L", "w"}}, "[a]\nK=1\n\n[n]\nK=v\nL=w\n\n"},
      {"", {{Change::set, "n", "K", "v"}}, "[n]\nK=v\n\n"},
      {"[a]\nK=1\n\n", {{Change::set, "n", "K", "v"}}, "[a]\nK=1\n\n[n]\nK=v\n\n"},
      // no line end at the end of the file
      {"[a]\nK=1", {{Change::set, "a", "L", "2"}}, "[a]\nK=1\nL=2\n"},
      {"[a]\nK=1", {{Change::set, "n", "K", "v"}}, "[a]\nK=1\n\n[n]\nK=v\n\n"},
      // CRLF sections get CRLF lines; a file of LF lines gets LF lines
      {"# x\n[a]\r\nK=1\r\n", {{Change::set, "a", "L", "2"}}, "# x\n[a]\r\nK=1\r\nL=2\r\n"},
      // names without regard to case; the first of duplicate sections and keys is changed
      {"[A]\nkey=1\nKEY=2\n[a]\nkey=3\n", {{Change::set, "a", "Key", "9"}}, "[A]\nKey=9\nKEY=2\n[a]\nkey=3\n"},
      // tabs around '=' and an indented line (which the installer ignores)
      {"[a]\n  K=1\nM\t=\tx\n", {{Change::set, "a", "M", "2"}}, "[a]\n  K=1\nM=2\n"},
      {"[a]\n  # c\n", {{Change::set, "a", "K", "2"}}, "[a]\nK=2\n  # c\n"},
      {"[a]\nK=1\n  [b]\nK=2\n", {{Change::set, "b", "K", "3"}}, "[a]\nK=1\n  [b]\nK=3\n"},
      // a removed section goes with its entries and comments, up to the next section
      {"# top\n[a]\nK=1\n; c\n\n[b]\nK=2\n", {{Change::remove, "A", nullptr, nullptr}}, "# top\n[b]\nK=2\n"},
      {"[b]\nK=2\n", {{Change::remove, "a", nullptr, nullptr}}, "[b]\nK=2\n"},
      // a removed key goes with all its entries; the other lines stay where they stand
      {"[a]\nK=1\n# c\nL=2\nk = 3\n[b]\nK=4\n", {{Change::removeKey, "a", "K", nullptr}},
       "[a]\n# c\nL=2\n[b]\nK=4\n"},
      {"[a]\nL=2\n", {{Change::removeKey, "a", "K", nullptr}, {Change::removeKey, "n", "K", nullptr}}, "[a]\nL=2\n"},
      {"[a]\nK=1\n", {{Change::set, "a", "N", "2"}, {Change::removeKey, "a", "N", nullptr}}, "[a]\nK=1\n"},
      // renamed in place, its line end kept
      {"[x]\nK=1\n[a]\r\nK=2\r\n[y]\n", {{Change::rename, "a", "b", nullptr}}, "[x]\nK=1\n[b]\r\nK=2\r\n[y]\n"},
      {"[a]\nK=1\n[b]\nK=2\n", {{Change::remove, "b", nullptr, nullptr}, {Change::rename, "a", "b", nullptr},
        {Change::set, "b", "L", "3"}},
       "[b]\nK=1\nL=3\n"},
      // a name looked up again after its section was renamed or removed finds what is
      // there now: the section of the new name, or a new section
      {"[a]\nK=1\n[b]\nK=2\n", {{Change::set, "a", "K", "3"}, {Change::rename, "a", "c", nullptr},
        {Change::set, "a", "K", "4"}, {Change::set, "c", "L", "5"}, {Change::remove, "b", nullptr, nullptr},
        {Change::set, "b", "M", "6"}},
       "[c]\nK=3\nL=5\n\n[a]\nK=4\n\n[b]\nM=6\n\n"},
  };
  TempDirectory dir;
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.file("p" + std::to_string(n++) + ".ini", c.before);
    SCOPED_TRACE(c.before);
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    ASSERT_NE(store, nullptr) << error.message;
    for (const Change& change : c.changes) {
      ProfileStatus status = change.kind == Change::set      ? profileStoreSet(store, change.section, change.key, change.value)
                        : change.kind == Change::remove ? profileStoreRemoveSection(store, change.section)
                        : change.kind == Change::removeKey
                            ? profileStoreRemoveKey(store, change.section, change.key)
                            : profileStoreRenameSection(store, change.section, change.key);
      EXPECT_EQ(status, ProfileStatus::ok);
    }
    // The preview holds what the commit then writes, and writes nothing itself.
    char* preview = nullptr;
    size_t previewSize = 0;
    ASSERT_EQ(profileStorePreview(store, &preview, &previewSize), ProfileStatus::ok);
    EXPECT_EQ(std::string(preview, previewSize), c.after);
    EXPECT_EQ(preview[previewSize], '\0');
    ramFree(preview);
    EXPECT_EQ(readBytes(path), c.before);
    EXPECT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok) << error.message;
    profileStoreClose(store);
    EXPECT_EQ(readBytes(path), c.after);
  }
}

// The layout repairs change only the bytes they name: the byte-order mark, the blanks in
// front of entry lines (not of comments, blank lines or headers, nor anything before the
// first section); a store with changes staged is refused.
TEST(ProfileStore, LayoutRepairsChangeOnlyWhatTheyName) {
  struct Case {
    const char* before;
    unsigned repairs;
    const char* after;
    int changed;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF[a]\r\nK = 1\r\n", profileRepairByteOrderMark, "[a]\r\nK = 1\r\n", 1},
      {"\xEF\xBB\xBF[a]\n  K=1\n", profileRepairByteOrderMark, "[a]\n  K=1\n", 1},
      {"[a]\n  K = 1\n\tL=2\r\n  # c\n \n  [b]\n M\n", profileRepairIndentedEntries,
       "[a]\nK = 1\nL=2\r\n  # c\n \n  [b]\nM\n", 1},
      {"# top\n[a]\nK=1", profileRepairIndentedEntries, "# top\n[a]\nK=1", 0},
      {"[a]\n\xEF\xBB\xBFK=1\n", profileRepairByteOrderMark, "[a]\n\xEF\xBB\xBFK=1\n", 0},
  };
  TempDirectory dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string path = dir.file("l" + std::to_string(n++) + ".ini", c.before);
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    ASSERT_NE(store, nullptr) << error.message;
    int changed = -1;
    EXPECT_EQ(profileStoreRepairLayout(store, c.repairs, &changed), ProfileStatus::ok);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok) << error.message;
    profileStoreClose(store);
    EXPECT_EQ(readBytes(path), c.after);
  }
  const std::string path = dir.file("staged.ini", "[a]\n K=1\n");
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);
  ASSERT_NE(store, nullptr) << error.message;
  ASSERT_EQ(profileStoreSet(store, "a", "L", "2"), ProfileStatus::ok);
  int changed = -1;
  EXPECT_EQ(profileStoreRepairLayout(store, profileRepairIndentedEntries, &changed), ProfileStatus::failed);
  EXPECT_EQ(changed, 0);
  profileStoreClose(store);
}

// Out of memory at each allocation of a repair in turn: the repair fails, nothing leaks,
// the file is as it was, and at last the repair succeeds.
TEST(ProfileStore, LayoutRepairSurvivesEachFailedAllocation) {
  TempDirectory dir;
  const std::string before = "\xEF\xBB\xBF[a]\n  K=1\n";
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    const std::string path = dir.file("oom.ini", before);
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    ASSERT_NE(store, nullptr) << error.message;
    const long live = ramLiveBlocks();
    int changed = -1;
    ramFailNth(n);
    const ProfileStatus status = profileStoreRepairLayout(store, profileRepairByteOrderMark, &changed);
    const bool failed = ramFailureHappened();
    ramFailNth(0);
    if (failed) {
      EXPECT_EQ(status, ProfileStatus::outOfMemory);
      EXPECT_EQ(changed, 0);
      EXPECT_EQ(ramLiveBlocks(), live);
    }
    profileStoreClose(store);
    if (!failed) {
      EXPECT_EQ(status, ProfileStatus::ok);
      EXPECT_EQ(changed, 1);
      break;
    }
    EXPECT_EQ(readBytes(path), before);
    ASSERT_LT(n, 20) << "the repair never succeeded";
  }
}

// Every lookup rule against the installer itself, reading the same file.
TEST(ProfileStore, LooksUpValuesAsTheInstallerDoes) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {"[a]\nK = v \n", "a", "K"},         {"[ a ]\nk=v", "A", "K"},          {"[a]\n#K=v\n", "a", "#K"},
      {"[a]\n#K=v\n", "a", "K"},           {"[a]\n;K=v\n", "a", "K"},         {"[a]\n K=v\n", "a", "K"},
      {"[a]\nK\n", "a", "K"},              {"[a]\nK=x=y\n", "a", "K"},        {"[a]\nK=1\n[a]\nL=2\n", "a", "L"},
      {"[a]\nK=1\nk=2\n", "a", "K"},       {"[a]\r\nK=v\r\n", "a", "K"},      {"[a]\nK=v", "a", "K"},
      {"[a]\nK=\t\n", "a", "K"},           {"[a\nK=v\n", "a", "K"},           {"[a]x\nK=v\n", "a", "K"},
      {"\n# c\n; d\n[a]\nK=v\n", "a", "K"}, {"K=v\n[a]\nK=1\n", "a", "K"},    {"[a]\n[b]\nK=v\n", "a", "K"},
      {"[a]\nK = \"q\" ; not a comment\n", "a", "K"}, {"[a]\nK=v\n", "b", "K"}, {"[a]\n=v\nK=w\n", "a", "K"},
      // sections are found by their header lines only: a '[' inside a line opens none
      {"[a]\nK=[x]\n  [b]\nL=2\n", "a", "K"}, {"[a]\nK=[x]\n  [b]\nL=2\n", "b", "L"},
      {"[a]\nK=v [b]\nL=2\n", "a", "L"},       {"[a]\nK=v [b]\nL=2\n", "b", "L"},
      {"[a]\nK=[ [b]\nL=2\n", "a", "L"},       {"[a]\nK=[ [b]\nL=2\n", "b", "L"},
      {"[a]\n\t [b]\r\nL=2\r\n", "b", "L"},    {"[a]\n[[b]]\nL=2\n", "[b", "L"},
      {" [a]\nK=1\n[b]\nL=2\n", "b", "L"},     {"[a]\nK=1\n[b]", "b", "K"},
  };
  TempDirectory dir;
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.file("r" + std::to_string(n++) + ".ini", c.text);
    SCOPED_TRACE(std::string(c.text) + " [" + c.section + "] " + c.key);
    char expected[256] = "";
    int installerResult =
        SQLGetPrivateProfileString(c.section, c.key, "<missing>", expected, sizeof(expected), path.c_str());
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    ASSERT_NE(store, nullptr) << error.message;
    char got[256];
    long length = storeGet(store, c.section, c.key, got, sizeof(got));
    profileStoreClose(store);
    if (installerResult < 0 || std::strcmp(expected, "<missing>") == 0) {
      EXPECT_EQ(length, -1) << got;
    } else {
      EXPECT_STREQ(got, expected);
      EXPECT_EQ(length, static_cast<long>(std::strlen(expected)));
    }
  }
}

TEST(ProfileStore, RefusesWhatCouldNotBeReadBackAndLeavesTheStagedStateAsItWas) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\nK=1\n");
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);
  ASSERT_NE(store, nullptr);
  const Change refused[] = {
      {Change::set, "a", "K", "x\ny"}, {Change::set, "a\n[b", "K", "v"}, {Change::set, "a]", "K", "v"},
      {Change::set, "a", "K=L", "v"},  {Change::set, "a", " K", "v"},     {Change::set, "a", "#K", "v"},
      {Change::set, "", "K", "v"},     {Change::rename, "a", "b\r", nullptr}, {Change::rename, "zz", "b", nullptr},
  };
  for (const Change& c : refused) {
    ProfileStatus status = c.kind == Change::set ? profileStoreSet(store, c.section, c.key, c.value)
                                            : profileStoreRenameSection(store, c.section, c.key);
    // A section to rename that does not exist is missing; every other change is refused.
    EXPECT_EQ(status, std::strcmp(c.section, "zz") == 0 ? ProfileStatus::missing : ProfileStatus::failed)
        << c.section << " " << c.key;
  }
  profileStoreClose(store);
  // Out of memory at each allocation of a change: refused, nothing staged, nothing leaked.
  long live = ramLiveBlocks();
  for (long nth = 1; nth < 20; ++nth) {
    store = openFile(path, &error);
    ASSERT_NE(store, nullptr);
    ramFailNth(nth);
    ProfileStatus status = profileStoreSet(store, "new", "K", "v");
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_EQ(status, failed ? ProfileStatus::outOfMemory : ProfileStatus::ok);
    EXPECT_EQ(profileStoreHasSection(store, "new"), failed ? ProfileStatus::missing : ProfileStatus::ok) << nth;
    if (!failed) {
      EXPECT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok);
    }
    profileStoreClose(store);
    EXPECT_EQ(ramLiveBlocks(), live) << nth;
    if (!failed) break;
  }
  EXPECT_EQ(readBytes(path), "[a]\nK=1\n\n[new]\nK=v\n\n");
}

TEST(ProfileStore, AFileTheInstallerRejectsIsNotWritten) {
  TempDirectory dir;
  std::string before = "stray text\n[a]\nK=1\n";
  std::string path = dir.file("odbc.ini", before);
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(profileStoreSet(store, "a", "K", "2"), ProfileStatus::ok);
  char* preview = nullptr;
  size_t previewSize = 1;
  EXPECT_EQ(profileStorePreview(store, &preview, &previewSize), ProfileStatus::failed);
  EXPECT_EQ(preview, nullptr);
  EXPECT_EQ(previewSize, 0u);
  EXPECT_EQ(profileStoreCommit(store, &error), ProfileStatus::failed);
  EXPECT_NE(std::string(error.message).find(path), std::string::npos) << error.message;
  profileStoreClose(store);
  EXPECT_EQ(readBytes(path), before);
}

// A preview that runs out of memory at any allocation returns nothing and holds
// nothing; the store stays usable and its next preview is whole.
TEST(ProfileStore, APreviewOutOfMemoryHoldsNothing) {
  TempDirectory dir;
  std::string body;
  for (int i = 0; i < 40; ++i) body += "[s" + std::to_string(i) + "]\nK=" + std::string(20, 'v') + "\n";
  std::string path = dir.file("odbc.ini", body);
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);
  ASSERT_NE(store, nullptr) << error.message;
  ASSERT_EQ(profileStoreSet(store, "new", "K", "v"), ProfileStatus::ok);
  const long live = ramLiveBlocks();
  for (long n = 1;; ++n) {
    char* preview = nullptr;
    size_t size = 0;
    ramFailNth(n);
    ProfileStatus status = profileStorePreview(store, &preview, &size);
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_EQ(status, failed ? ProfileStatus::outOfMemory : ProfileStatus::ok) << n;
    EXPECT_EQ(preview == nullptr, failed) << n;
    if (!failed) {
      EXPECT_EQ(std::string(preview, size), body + "\n[new]\nK=v\n\n");
      ramFree(preview);
    }
    EXPECT_EQ(ramLiveBlocks(), live) << n;
    if (!failed) break;
  }
  profileStoreClose(store);
}

TEST(ProfileStore, KeepsTheFilesPermissionsAndWritesThroughASymlinkToTheRealFile) {
  TempDirectory dir;
  std::string real = dir.file("real.ini", "[a]\nK=1\n");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  std::string link = dir.path() + "/odbc.ini";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ProfileStoreError error;
  ProfileStore* store = openFile(link, &error);
  ASSERT_NE(store, nullptr) << error.message;
  EXPECT_EQ(std::string(profileStorePath(store)), std::filesystem::canonical(real).string());
  ASSERT_EQ(profileStoreSet(store, "a", "K", "2"), ProfileStatus::ok);
  ASSERT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok) << error.message;
  profileStoreClose(store);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readBytes(real), "[a]\nK=2\n");
  // Only the file and its lock remain: the temporary file became the file.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"odbc.ini", "real.ini", "real.ini.lock"}));
}

// The new file takes the original's extended attributes: a POSIX ACL that lets a group
// write the profile must survive a commit, as it survives an in-place rewrite. A commit
// that runs out of memory on the way fails and leaves the file as it was.
TEST(ProfileStore, KeepsTheFilesExtendedAttributesAndAcl) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\nK=1\n");
  const std::string note = "kept";
  if (setxattr(path.c_str(), "user.hyvtest", note.data(), note.size(), 0) != 0)
    GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
  // The ACL "user::rw-, group::r--, group:4242:rw-, mask::rw-, other::---" in the
  // kernel's format (version 2, then tag, permissions and id of each entry).
  struct AclEntry {
    uint16_t tag, perm;
    uint32_t id;
  };
  struct {
    uint32_t version = 2;
    AclEntry entries[5] = {{0x01, 6, 0xFFFFFFFFu}, {0x04, 4, 0xFFFFFFFFu}, {0x08, 6, 4242},
                           {0x10, 6, 0xFFFFFFFFu}, {0x20, 0, 0xFFFFFFFFu}};
  } acl;
  const bool withAcl = setxattr(path.c_str(), "system.posix_acl_access", &acl, sizeof(acl), 0) == 0;
  auto attribute = [&](const char* name) {
    std::string value(256, '\0');
    ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
    return n < 0 ? std::string("<none>") : value.substr(0, static_cast<size_t>(n));
  };
  const std::string aclBefore = withAcl ? attribute("system.posix_acl_access") : "";
  if (withAcl) {
    ASSERT_NE(aclBefore, "<none>");
  }

  long live = ramLiveBlocks();
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    ASSERT_NE(store, nullptr) << error.message;
    ASSERT_EQ(profileStoreSet(store, "a", "K", "2"), ProfileStatus::ok);
    ramFailNth(n);
    ProfileStatus committed = profileStoreCommit(store, &error);
    bool failed = ramFailureHappened();
    ramFailNth(0);
    profileStoreClose(store);
    EXPECT_EQ(ramLiveBlocks(), live);
    EXPECT_EQ(readBytes(path), committed == ProfileStatus::ok ? "[a]\nK=2\n" : "[a]\nK=1\n");
    EXPECT_EQ(attribute("user.hyvtest"), note);
    if (withAcl) {
      EXPECT_EQ(attribute("system.posix_acl_access"), aclBefore);
    }
    if (!failed) {
      EXPECT_EQ(committed, ProfileStatus::ok) << error.message;
      break;
    }
    EXPECT_NE(committed, ProfileStatus::ok);
  }
}

TEST(ProfileStore, TheLockFileKeepsOutThoseWhoCannotWriteTheProfile) {
  struct Case {
    mode_t profile;
    mode_t lock;
  };
  const Case cases[] = {{0644, 0600}, {0664, 0660}, {0666, 0666}, {0600, 0600}, {0444, 0600}};
  for (const Case& c : cases) {
    TempDirectory dir;
    std::string path = dir.file("odbc.ini", "[a]\n");
    ASSERT_EQ(chmod(path.c_str(), c.profile), 0);
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    ASSERT_NE(store, nullptr) << error.message;
    profileStoreClose(store);
    struct stat st;
    ASSERT_EQ(stat((path + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.lock) << std::oct << c.profile;
  }
  // A lock file of ours that readers of the profile could hold is corrected.
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\n");
  std::string lock = dir.file("odbc.ini.lock", "");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
  ProfileStoreError error;
  profileStoreClose(openFile(path, &error));
  struct stat st;
  ASSERT_EQ(stat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Where a POSIX ACL lets a group write the profile, the lock file lets it hold the lock;
// an entry that may only read the profile gets nothing on the lock file. A lock file
// made earlier follows the profile's ACL at the next request.
TEST(ProfileStore, TheLockFileTakesTheWritersOfTheProfilesAcl) {
  struct AclEntry {
    uint16_t tag, perm;
    uint32_t id;
    bool operator==(const AclEntry&) const = default;
  };
  constexpr uint32_t kNone = 0xFFFFFFFFu;
  // user::r--, user:4343:r--, group::r--, group:4242:rw-, mask::rw-, other::r--
  const std::vector<AclEntry> profileAcl = {
      {0x01, 4, kNone}, {0x02, 4, 4343}, {0x04, 4, kNone}, {0x08, 6, 4242}, {0x10, 6, kNone}, {0x20, 4, kNone}};
  const std::vector<AclEntry> lockAcl = {
      {0x01, 6, kNone}, {0x02, 0, 4343}, {0x04, 0, kNone}, {0x08, 6, 4242}, {0x10, 6, kNone}, {0x20, 0, kNone}};
  auto encode = [](const std::vector<AclEntry>& entries) {
    std::string bytes(4, '\0');
    bytes[0] = 2;  // version 2, little-endian as the kernel keeps it
    for (const AclEntry& e : entries) bytes.append(reinterpret_cast<const char*>(&e), sizeof(e));
    return bytes;
  };
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\n");
  const std::string lock = path + ".lock";
  auto openAndClose = [&] {
    ProfileStoreError error;
    ProfileStore* store = openFile(path, &error);
    EXPECT_NE(store, nullptr) << error.message;
    profileStoreClose(store);
  };
  auto lockAclNow = [&] {
    std::string read(512, '\0');
    ssize_t n = getxattr(lock.c_str(), "system.posix_acl_access", read.data(), read.size());
    return n < 0 ? std::string("<none>") : read.substr(0, static_cast<size_t>(n));
  };
  openAndClose();  // the lock file is made before the profile has an ACL
  const std::string acl = encode(profileAcl);
  if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no POSIX ACLs here: " << std::strerror(errno);
  EXPECT_EQ(lockAclNow(), "<none>");

  openAndClose();  // the next request brings the lock file in line
  EXPECT_EQ(lockAclNow(), encode(lockAcl));
  struct stat st;
  ASSERT_EQ(stat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);  // the group bits show the ACL's mask

  ASSERT_EQ(removexattr(path.c_str(), "system.posix_acl_access"), 0);
  openAndClose();  // and takes it away with the profile's
  EXPECT_EQ(lockAclNow(), "<none>");
}

// The threads of this process.
size_t threadCount() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

// True once the kernel lists a writer blocked on the flock of the file with that inode
// (a "->" line of /proc/locks): one that waits in flock, not one that polls.
bool aWriterIsBlockedOn(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string tail = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
        line.find(tail) != std::string::npos)
      return true;
  return false;
}

volatile sig_atomic_t hostAlarms = 0;
void hostAlarmHandler(int) { hostAlarms = hostAlarms + 1; }

TEST(ProfileStore, AHeldLockFailsTheOpenAfterTheBoundedWaitWhateverPathReachesTheFile) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\n");
  std::string link = dir.path() + "/other-name.ini";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  profileStoreSetLockWait(150);
  ProfileStoreError error;
  ProfileStore* holder = openFile(path, &error);
  ASSERT_NE(holder, nullptr);
  const size_t threads = threadCount();
  EXPECT_EQ(openFile(link, &error), nullptr);
  std::string canonical = std::filesystem::canonical(path).string();
  EXPECT_EQ(std::string(error.message),
            "Cannot lock " + canonical + ": another program is changing it (waited 0.15 s)");
  EXPECT_EQ(error.code, static_cast<unsigned long>(ODBC_ERROR_REQUEST_FAILED));
  EXPECT_EQ(error.failure, profileFailureLockBusy);  // a caller tells a busy lock by its code
  EXPECT_EQ(threadCount(), threads);  // the cancelled wait leaves no thread behind
  profileStoreClose(holder);
  ProfileStore* next = openFile(link, &error);
  EXPECT_NE(next, nullptr) << error.message;
  profileStoreClose(next);
  profileStoreSetLockWait(-1);
}

// A writer behind a held lock sleeps in the kernel until the holder lets go, then gets
// the lock at once; the wait leaves no thread behind, and the host program's own signal
// handlers are neither replaced nor called.
TEST(ProfileStore, AWriterBehindAHeldLockWaitsInTheKernelAndGoesOnWhenItIsReleased) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\n");
  struct sigaction host{}, before{}, after{};
  host.sa_handler = hostAlarmHandler;
  sigemptyset(&host.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &host, &before), 0);
  ProfileStoreError error;
  ProfileStore* holder = openFile(path, &error);
  ASSERT_NE(holder, nullptr) << error.message;
  struct stat lock;
  ASSERT_EQ(stat((std::filesystem::canonical(path).string() + ".lock").c_str(), &lock), 0);
  const size_t threads = threadCount();
  profileStoreSetLockWait(20000);
  ProfileStore* waiter = nullptr;
  ProfileStoreError waiterError{};
  std::thread writer([&] { waiter = openFile(path, &waiterError); });
  bool blocked = false;
  for (int i = 0; i < 2000 && !(blocked = aWriterIsBlockedOn(lock.st_ino)); ++i) usleep(5000);
  EXPECT_TRUE(blocked) << "no writer waits in flock";
  profileStoreClose(holder);
  writer.join();
  profileStoreSetLockWait(-1);
  ASSERT_NE(waiter, nullptr) << waiterError.message;
  profileStoreClose(waiter);
  EXPECT_EQ(threadCount(), threads);
  ASSERT_EQ(sigaction(SIGALRM, &before, &after), 0);
  EXPECT_EQ(after.sa_handler, &hostAlarmHandler);
  EXPECT_EQ(hostAlarms, 0);
}

TEST(ProfileStore, TemporaryFilesOfAKilledWriterAreRemovedByTheNextCommit) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\n");
  std::string leftover = dir.file(".odbc.ini.new-123-abc-0", "[half");
  std::string unrelated = dir.file(".odbc.ini.keep", "x");
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(profileStoreSet(store, "a", "K", "1"), ProfileStatus::ok);
  ASSERT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok);
  profileStoreClose(store);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
}

// A commit whose temporary file cannot be made fails, holds nothing afterwards (no
// memory, no file) and leaves the profile as it was.
TEST(ProfileStore, ACommitThatCannotMakeItsTemporaryFileHoldsNothing) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\nK=1\n");
  long live = ramLiveBlocks();
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);
  ASSERT_NE(store, nullptr) << error.message;
  ASSERT_EQ(profileStoreSet(store, "a", "K", "2"), ProfileStatus::ok);
  // No descriptor is left for the temporary file.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  int probe = open("/dev/null", O_RDONLY);
  ASSERT_GE(probe, 0);
  close(probe);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(probe);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  ProfileStatus committed = profileStoreCommit(store, &error);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_NE(committed, ProfileStatus::ok);
  EXPECT_NE(std::string(error.message).find("Too many open files"), std::string::npos) << error.message;
  profileStoreClose(store);
  EXPECT_EQ(ramLiveBlocks(), live);
  EXPECT_EQ(readBytes(path), "[a]\nK=1\n");
}

// A FIFO in the place of the profile is refused at once, not waited on.
TEST(ProfileStore, AFifoInThePlaceOfTheProfileIsRefusedAtOnce) {
  TempDirectory dir;
  std::string path = dir.path() + "/odbc.ini";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  ProfileStoreError error;
  ProfileStore* store = openFile(path, &error);  // a blocking open would hang here
  EXPECT_EQ(store, nullptr);
  EXPECT_NE(std::string(error.message).find(path), std::string::npos) << error.message;
  profileStoreClose(store);
}

// A profile larger than the reader's bound (1 GiB) is refused, not read into memory; a
// sparse file of that size costs no disk.
TEST(ProfileStore, AProfileLargerThanTheBoundIsRefused) {
  TempDirectory dir;
  std::string path = dir.file("odbc.ini", "[a]\nK=1\n");
  ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 30) + 1), 0);
  const long live = ramLiveBlocks();
  ProfileStoreError error;
  ProfileStore* store = nullptr;
  EXPECT_EQ(profileStoreOpenFile(path.c_str(), &store, &error), ProfileStatus::failed);
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(std::string(error.message), "Cannot read " + path + ": " + std::strerror(EFBIG)) << error.message;
  profileStoreClose(store);
  EXPECT_EQ(ramLiveBlocks(), live);
}

// After a commit the installer's per-process read cache must not hand out old values.
TEST(ProfileStore, TheInstallerInThisProcessReadsTheCommittedValues) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  ASSERT_TRUE(SQLWritePrivateProfileString("cached", "Key", "old", "ODBC.INI"));
  char value[64] = "";
  SQLGetPrivateProfileString("cached", "Key", "", value, sizeof(value), "ODBC.INI");
  ASSERT_STREQ(value, "old");  // now in the installer's cache
  ProfileStoreError error;
  ProfileStore* store = openCurrent(&error);
  ASSERT_NE(store, nullptr) << error.message;
  EXPECT_EQ(std::string(profileStorePath(store)),
            std::filesystem::canonical(ini.directory() + "/odbc.ini").string());
  ASSERT_EQ(profileStoreSet(store, "cached", "Key", "new"), ProfileStatus::ok);
  ASSERT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok) << error.message;
  profileStoreClose(store);
  SQLGetPrivateProfileString("cached", "Key", "", value, sizeof(value), "ODBC.INI");
  EXPECT_STREQ(value, "new");
  char read[64];
  EXPECT_EQ(ntGetProfileString("cached", "key", "", read, sizeof(read), "ODBC.INI", 0), 3);
  EXPECT_STREQ(read, "new");
}

}  // namespace

namespace {

// The keys of a section in file order, read without the lock: comments and blank lines
// are no keys, a list too long for the buffer keeps only the keys that fit whole, and
// the result says how many bytes the whole list takes.
TEST(ProfileStore, ListsTheKeysOfASectionInFileOrder) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  std::ofstream(ini.directory() + "/odbc.ini")
      << "[Other]\nX=1\n[Dsn]\r\nDriver = d\r\n# note\r\n\r\nColour=blue\r\nkey only\r\n";
  const std::string whole("Driver\0Colour\0key only\0", 23);
  const struct {
    const char* section;
    size_t size;
    long result;
    std::string list;  // what out holds before its closing NUL
  } cases[] = {
      {"dsn", 64, 24, whole},
      {"Dsn", 24, 24, whole},
      {"Dsn", 23, 24, std::string("Driver\0Colour\0", 14)},
      {"Dsn", 8, 24, std::string("Driver\0", 7)},
      {"Dsn", 1, 24, ""},
      {"Missing", 64, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.size));
    std::vector<char> out(c.size + 1, 'x');
    EXPECT_EQ(readKeys(c.section, out.data(), c.size), c.result);
    EXPECT_EQ(std::string(out.data(), c.list.size()), c.list);
    EXPECT_EQ(out[c.list.size()], '\0');
  }
}

}  // namespace

namespace {

std::vector<std::string> splitList(const std::vector<char>& out) {
  std::vector<std::string> names;
  for (const char* at = out.data(); *at; at += std::strlen(at) + 1) names.emplace_back(at);
  return names;
}

// A snapshot lists the section names of the files the configuration mode reads, never
// cut short (the installer's own list stops after about 4 KB of names), "[]" left out;
// a file the installer refuses to read holds no section. A failed allocation at any
// point gives no snapshot and leaks nothing.
TEST(ProfileStore, ASnapshotListsTheSectionsOfTheFilesTheModeReads) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  const std::string user = ini.directory() + "/user.ini", system = ini.directory() + "/odbc.ini";
  setenv("ODBCINI", user.c_str(), 1);
  std::ofstream(user) << "; lead\n[First]\nA=1\n[]\nB=2\n  [ Second ] \r\n[first]\n";
  std::ofstream(system) << "[Sys]\nDriver=d\n";
  using Names = std::vector<std::string>;
  auto sections = [](size_t size, long* result) {
    ProfileSnapshot* snapshot = openSnapshot();
    std::vector<char> out(size + 1, 'x');
    *result = snapshotSections(snapshot, out.data(), size);
    profileSnapshotClose(snapshot);
    return splitList(out);
  };
  const struct {
    UWORD mode;
    size_t size;
    long result;
    Names names;
  } cases[] = {
      {ODBC_USER_DSN, 64, 20, {"First", "Second", "first"}},
      {ODBC_USER_DSN, 14, 20, {"First", "Second"}},
      {ODBC_USER_DSN, 1, 20, {}},
      {ODBC_SYSTEM_DSN, 64, 5, {"Sys"}},
      {ODBC_BOTH_DSN, 64, 24, {"First", "Second", "first", "Sys"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.size));
    ASSERT_TRUE(SQLSetConfigMode(c.mode));
    long result = 0;
    EXPECT_EQ(sections(c.size, &result), c.names);
    EXPECT_EQ(result, c.result);
  }

  // Of duplicate sections the first is read; "[]" hides nothing behind it.
  ASSERT_TRUE(SQLSetConfigMode(ODBC_USER_DSN));
  ProfileSnapshot* snapshot = openSnapshot();
  char value[8];
  EXPECT_EQ(snapshotGet(snapshot, "FIRST", "A", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "1");
  EXPECT_EQ(snapshotGet(snapshot, "second", "A", value, sizeof(value)), -1);
  EXPECT_EQ(snapshotGet(snapshot, "Missing", "A", value, sizeof(value)), -1);
  // A section's name as the file spells it, cut to the buffer with its whole length.
  const struct {
    const char* asked;
    size_t size;
    long result;
    const char* name;
  } spellings[] = {{"FIRST", 8, 5, "First"}, {"second", 8, 6, "Second"}, {"second", 4, 6, "Sec"},
                   {"Missing", 8, -1, ""}, {"Sys", 8, -1, ""}};
  for (const auto& c : spellings) {
    char name[8] = "x";
    EXPECT_EQ(snapshotSectionName(snapshot, c.asked, name, c.size), c.result) << c.asked;
    EXPECT_STREQ(name, c.name) << c.asked;
  }
  // Walked in file order, each section reads its own entries.
  EXPECT_EQ(profileSnapshotSectionCount(snapshot), 4u);
  const struct {
    size_t index;
    long nameResult;
    const char* name;
    const char* key;
    long valueResult;
    const char* value;
  } walk[] = {{0, 5, "First", "A", 1, "1"}, {1, 0, "", "B", 1, "2"}, {2, 6, "Second", "A", -1, ""},
              {3, 5, "first", "A", -1, ""}, {4, -1, "", "A", -1, ""}};
  for (const auto& c : walk) {
    char name[8] = "x", got[8] = "x";
    EXPECT_EQ(snapshotNameAt(snapshot, c.index, name, sizeof(name)), c.nameResult) << c.index;
    EXPECT_STREQ(name, c.name) << c.index;
    EXPECT_EQ(snapshotGetAt(snapshot, c.index, c.key, got, sizeof(got)), c.valueResult) << c.index;
    EXPECT_STREQ(got, c.value) << c.index;
  }
  profileSnapshotClose(snapshot);

  ASSERT_TRUE(SQLSetConfigMode(ODBC_BOTH_DSN));
  snapshot = openSnapshot();
  char sys[8] = "";
  EXPECT_EQ(profileSnapshotSectionCount(snapshot), 5u);
  EXPECT_EQ(snapshotNameAt(snapshot, 4, sys, sizeof(sys)), 3);
  EXPECT_STREQ(sys, "Sys");
  EXPECT_EQ(snapshotGetAt(snapshot, 4, "Driver", sys, sizeof(sys)), 1);
  EXPECT_STREQ(sys, "d");
  profileSnapshotClose(snapshot);
  long live = ramLiveBlocks();
  for (long n = 1;; ++n) {
    ramFailNth(n);
    ProfileSnapshot* partial = openSnapshot();
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_EQ(partial == nullptr, failed) << n;
    profileSnapshotClose(partial);
    EXPECT_EQ(ramLiveBlocks(), live) << n;
    if (!failed) break;
  }

  ASSERT_TRUE(SQLSetConfigMode(ODBC_USER_DSN));
  {
    std::ofstream many(user);
    for (int i = 0; i < 1000; ++i) many << "[dsn" << i << "]\nDriver=d\n";
  }
  long result = 0;
  Names names = sections(16384, &result);
  EXPECT_EQ(result, 6891);
  ASSERT_EQ(names.size(), 1000u);
  EXPECT_EQ(names.back(), "dsn999");

  // Many lookups: the first ones scan, the later ones go through the sorted names, and
  // both find the first of duplicate sections.
  {
    std::ofstream many(user);
    for (int i = 0; i < 600; ++i) many << "[s" << i << "]\nK=" << i << "\n";
    many << "[S5]\nK=duplicate\n";
  }
  ProfileSnapshot* large = openSnapshot();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 600; ++i) {
      char got[16];
      EXPECT_EQ(snapshotGet(large, ("S" + std::to_string(i)).c_str(), "k", got, sizeof(got)),
                static_cast<long>(std::to_string(i).size()))
          << round << " " << i;
      EXPECT_EQ(std::string(got), std::to_string(i)) << round << " " << i;
    }
    EXPECT_EQ(snapshotGet(large, "s600", "K", value, sizeof(value)), -1);
    EXPECT_EQ(snapshotGet(large, "s", "K", value, sizeof(value)), -1);
  }
  profileSnapshotClose(large);

  std::ofstream(user) << "junk before any section\n[A]\n";
  EXPECT_EQ(sections(64, &result), Names{});
  EXPECT_EQ(result, 1);
  SQLSetConfigMode(ODBC_BOTH_DSN);
}

// What a reader of one section sees, as text: its stored name, its keys and each key's
// value (or "-" where there is no such section).
std::string sectionAsSeen(const ProfileSnapshot* snapshot, const char* section) {
  char name[64], keys[512];
  if (snapshotSectionName(snapshot, section, name, sizeof name) < 0) return "-";
  std::string seen = std::string("[") + name + "]";
  snapshotKeys(snapshot, section, keys, sizeof keys);
  for (const char* key = keys; *key; key += std::strlen(key) + 1) {
    char value[64];
    snapshotGet(snapshot, section, key, value, sizeof value);
    seen += std::string(" ") + key + "=" + value;
  }
  return seen;
}

// A pick reads, in one pass over each section, exactly what a lookup of each key in that
// very section reads: keys in any case, the first of repeated keys, blanks and CRLF
// trimmed, comments and longer keys passed over, a key without '=' as the empty value;
// the pieces point into the snapshot and a missing key has none.
TEST(ProfileStore, APickReadsTheEntriesOfASectionAsLookupsDo) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  const std::string user = ini.directory() + "/user.ini", system = ini.directory() + "/odbc.ini";
  setenv("ODBCINI", user.c_str(), 1);
  std::ofstream(user, std::ios::binary)
      << "[One]\nKey=1\n  driver = lib one \r\nDRIVER=second\nDescription\n"
         "[Two]\n; Driver=commented\nDrivers=longer\nDescriptionX=longer\n\tDescription=\t tabbed\n"
         "D=short\nDriver=\n"
         "[Three]\nDescription=only this\nName=ODBC Driver\n"
         "[]\nDriver=of the nameless\n"
         "[Last]\nKey=ODBC Driver\ndriver=no line end";
  std::ofstream(system) << "[Sys]\nDescription=system's\nDriver=d\n";
  const char* const keys[] = {"Driver", "Description"};
  const struct {
    const char* name;
    const char* driver;       // null: no entry
    const char* description;
  } expected[] = {{"One", "lib one", ""},        {"Two", "", "tabbed"},
                  {"Three", nullptr, "only this"}, {"", "of the nameless", nullptr},
                  {"Last", "no line end", nullptr}, {"Sys", "d", "system's"}};
  ASSERT_TRUE(SQLSetConfigMode(ODBC_BOTH_DSN));
  ProfileSnapshot* snapshot = openSnapshot();
  ASSERT_NE(snapshot, nullptr);
  ASSERT_EQ(profileSnapshotSectionCount(snapshot), std::size(expected));
  auto text = [](const ProfileSnapshotText& t) { return t.bytes ? std::string(t.bytes, t.length) : "(none)"; };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& c = expected[i];
    ProfileSnapshotText name{nullptr, 0}, values[2];
    ASSERT_EQ(profileSnapshotPickAt(snapshot, i, keys, 2, &name, values), ProfileStatus::ok) << i;
    EXPECT_EQ(text(name), c.name) << i;
    EXPECT_EQ(text(values[0]), c.driver ? c.driver : "(none)") << c.name;
    EXPECT_EQ(text(values[1]), c.description ? c.description : "(none)") << c.name;
    for (size_t k = 0; k < 2; ++k) {  // the lookup of the same section reads the same
      char looked[64];
      const long length = snapshotGetAt(snapshot, i, keys[k], looked, sizeof looked);
      EXPECT_EQ(length < 0 ? "(none)" : std::string(looked), text(values[k])) << c.name << " " << keys[k];
    }
  }
  ProfileSnapshotText name{"x", 1}, values[2] = {{"x", 1}, {"x", 1}};
  EXPECT_EQ(profileSnapshotPickAt(snapshot, std::size(expected), keys, 2, &name, values), ProfileStatus::missing);
  EXPECT_EQ(values[0].bytes, nullptr);
  EXPECT_EQ(values[1].bytes, nullptr);
  profileSnapshotClose(snapshot);
}

// A snapshot of one section, read in pieces of any size, answers for that section
// exactly as the snapshot of the whole files does: headers anywhere in a piece or across
// two, indented headers, '[' inside values, duplicates (the first wins), CRLF lines, a
// last line without a line end, a file the installer refuses, the user's and the
// system's file in the mode that reads both.
TEST(ProfileStore, ASnapshotOfOneSectionAnswersAsTheWholeFilesDo) {
  PrivateOdbcIni ini;
  ASSERT_TRUE(ini.ready());
  const std::string user = ini.directory() + "/user.ini", system = ini.directory() + "/odbc.ini";
  setenv("ODBCINI", user.c_str(), 1);
  std::string many;
  for (int i = 0; i < 200; ++i) many += "[s" + std::to_string(i) + "]\nK=v" + std::to_string(i) + "\nL=[x]\n\n";
  const struct {
    std::string user, system;
    std::vector<const char*> sections;
  } files[] = {
      {many + "[Target]\nK=late\n", "", {"s0", "S57", "s199", "target", "missing"}},
      {"; c\n\n[a]\nK=[b]\n  [b]\nK=2\n\t[c]\r\nK=3\r\n[A]\nK=dup\n", "", {"a", "b", "c", "x"}},
      {"[a]\nK=1\nL=2", "", {"a"}},
      {"junk\n[a]\nK=1\n", "[a]\nK=system\n", {"a"}},
      {"[u]\nK=1\n", "[a]\nK=system\n[u]\nK=2\n", {"a", "u"}},
      {"", "", {"a"}},
  };
  for (const UWORD mode : {ODBC_USER_DSN, ODBC_BOTH_DSN}) {
    ASSERT_TRUE(SQLSetConfigMode(mode));
    for (const auto& f : files) {
      std::ofstream(user) << f.user;
      std::ofstream(system) << f.system;
      ProfileSnapshot* whole = openSnapshot();
      ASSERT_NE(whole, nullptr);
      for (const size_t piece : {1u, 2u, 7u, 64u, 0u}) {
        profileStoreSetReadPiece(piece);
        for (const char* section : f.sections) {
          SCOPED_TRACE(f.user.substr(0, 40) + " | " + section + " piece " + std::to_string(piece) + " mode " +
                       std::to_string(mode));
          ProfileSnapshot* one = openSection(section);
          ASSERT_NE(one, nullptr);
          EXPECT_EQ(sectionAsSeen(one, section), sectionAsSeen(whole, section));
          profileSnapshotClose(one);
        }
      }
      profileStoreSetReadPiece(0);
      profileSnapshotClose(whole);
    }
  }
  // Lacking memory at any point gives no snapshot and leaks nothing.
  std::ofstream(user) << many;
  profileStoreSetReadPiece(64);
  long live = ramLiveBlocks();
  for (long n = 1;; ++n) {
    ramFailNth(n);
    ProfileSnapshot* partial = openSection("s100");
    bool failed = ramFailureHappened();
    ramFailNth(0);
    EXPECT_EQ(partial == nullptr, failed) << n;
    if (partial) {
      EXPECT_EQ(sectionAsSeen(partial, "s100"), "[s100] K=v100 L=[x]");
    }
    profileSnapshotClose(partial);
    EXPECT_EQ(ramLiveBlocks(), live) << n;
    if (!failed) break;
  }
  profileStoreSetReadPiece(0);
  SQLSetConfigMode(ODBC_BOTH_DSN);
}

}  // namespace
