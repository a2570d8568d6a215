// The profile store's commit under power cuts, on real files through the power-cut
// double of the file-system table: a commit that returned success is on disk whole, and
// a cut at any step of a commit leaves the old file or the new one whole (never a mix,
// never an empty file) and nothing that keeps the next request from the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "fault_file_system.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "profile_store_file_system.h"
#include "temp_directory_test_support.h"

namespace {

constexpr const char* kNoFile = nullptr;

// What the path holds on disk; "(none)" when there is no file.
std::string onDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(none)";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The profile as it stands before the commit, flushed to disk (so a power cut keeps it).
void seed(const std::string& path, const char* bytes) {
  if (bytes == kNoFile) return;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const size_t length = std::strlen(bytes);
  ASSERT_EQ(write(fd, bytes, length), static_cast<ssize_t>(length));
  ASSERT_EQ(fsync(fd), 0);
  close(fd);
}

struct Commit {
  const char* what;
  const char* original;  // kNoFile: the profile does not exist yet
  const char* section;
  const char* key;
  const char* value;
};

const Commit kCommits[] = {
    {"a value changed in an existing file", "[dsn]\nServer=old\n\n[other]\nA=1\n", "dsn", "Server", "new"},
    {"a section added to an existing file", "[dsn]\nServer=old\n", "added", "Key", "value"},
    {"the first section of a new file", kNoFile, "dsn", "Server", "new"},
};

// Opens the store over fs and stages the commit's change; the bytes the commit will
// write go to *expected. Null when the store cannot be opened.
ProfileStore* stage(const OsFileSystem* fs, const std::string& path, const Commit& c, std::string* expected) {
  ProfileStoreError error;
  ProfileStore* store = nullptr;
  EXPECT_EQ(kqutl16::profileStoreOpenFileOn(fs, path.c_str(), &store, &error), ProfileStatus::ok) << error.message;
  if (!store) return nullptr;
  EXPECT_EQ(profileStoreSet(store, c.section, c.key, c.value), ProfileStatus::ok);
  char* bytes = nullptr;
  size_t size = 0;
  EXPECT_EQ(profileStorePreview(store, &bytes, &size), ProfileStatus::ok);
  expected->assign(bytes ? bytes : "", size);
  ramFree(bytes);
  EXPECT_NE(expected->find(std::string(c.key) + "=" + c.value), std::string::npos) << *expected;
  return store;
}

// The next request gets the file at once: nobody holds its lock, and a store opened
// over the real file system reads what is on disk.
void nextRequestReads(const std::string& path, const std::string& bytes) {
  int lock = open((path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  if (lock >= 0) {
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the lock is still held";
    close(lock);
  }
  ProfileStoreError error;
  ProfileStore* store = nullptr;
  ASSERT_EQ(profileStoreOpenFile(path.c_str(), &store, &error), ProfileStatus::ok) << error.message;
  char* read = nullptr;
  size_t size = 0;
  EXPECT_EQ(profileStorePreview(store, &read, &size), ProfileStatus::ok);
  EXPECT_EQ(std::string(read ? read : "", size), bytes == "(none)" ? "" : bytes);
  ramFree(read);
  profileStoreClose(store);
}

// What the cuts of one loop left: each leaves the old file or the new one whole (the
// new one once the commit ran through before the cut), and the next request reads it.
// The cuts before the new file reached the disk keep the old one, the later ones the
// new one: a loop sees both.
struct CutOutcomes {
  std::string old;
  bool sawOld = false, sawNew = false;

  void check(const std::string& path, const std::string& expected, bool ranThrough) {
    const std::string after = onDisk(path);
    if (ranThrough) {
      EXPECT_EQ(after, expected);
    } else {
      EXPECT_TRUE(after == old || after == expected) << "after the cut the file holds:\n" << after;
    }
    sawOld = sawOld || after == old;
    sawNew = sawNew || after == expected;
    nextRequestReads(path, after);
  }
  void expectBoth() const {
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
  }
};

TEST(ProfilePowerCut, ACommitThatReturnedSuccessIsWholeAfterAPowerCut) {
  for (const Commit& c : kCommits) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    const std::string path = dir.path() + "/odbc.ini";
    seed(path, c.original);
    OsFaultFileSystem* fault = osFaultCreate();
    std::string expected;
    ProfileStore* store = stage(osFaultTable(fault), path, c, &expected);
    ASSERT_NE(store, nullptr);
    ProfileStoreError error;
    EXPECT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok) << error.message;
    profileStoreClose(store);
    osFaultPowerCut(fault);
    EXPECT_EQ(onDisk(path), expected);
    osFaultFree(fault);
    nextRequestReads(path, expected);
  }
}

// The cut comes at the first file operation of the commit, then at the second, and so
// on until the commit runs through before it.
TEST(ProfilePowerCut, ACutAtAnyStepOfACommitLeavesTheOldFileOrTheNewOneWhole) {
  for (const Commit& c : kCommits) {
    SCOPED_TRACE(c.what);
    CutOutcomes outcomes{c.original == kNoFile ? "(none)" : c.original};
    bool ranThrough = false;
    for (long step = 1; step < 500 && !ranThrough; ++step) {
      SCOPED_TRACE("cut at step " + std::to_string(step));
      TempDirectory dir;
      const std::string path = dir.path() + "/odbc.ini";
      seed(path, c.original);
      const long live = ramLiveBlocks();
      OsFaultFileSystem* fault = osFaultCreate();
      std::string expected;
      ProfileStore* store = stage(osFaultTable(fault), path, c, &expected);
      ASSERT_NE(store, nullptr);
      osFaultCutAt(fault, step);
      ProfileStoreError error;
      const ProfileStatus committed = profileStoreCommit(store, &error);
      profileStoreClose(store);
      EXPECT_EQ(ramLiveBlocks(), live);
      ranThrough = !osFaultWasCut(fault);
      if (ranThrough) {
        EXPECT_EQ(committed, ProfileStatus::ok) << error.message;
        osFaultPowerCut(fault);
      }
      osFaultFree(fault);
      outcomes.check(path, expected, ranThrough);
    }
    EXPECT_TRUE(ranThrough);
    outcomes.expectBoth();
  }
}

// A writer that may write the profile but does not own it rewrites it in place, keeping
// its former bytes in a journal beside it: a cut at any step of that rewrite leaves the
// next request (which puts a whole journal back) the old file or the new one whole. The
// writer runs as the user nobody in a child process, which takes root to become.
TEST(ProfilePowerCut, ACutAtAnyStepOfAnInPlaceRewriteLeavesTheNextRequestTheOldFileOrTheNewOne) {
  if (geteuid() != 0) GTEST_SKIP() << "the writer must be a user other than the profile's owner: needs root";
  constexpr uid_t kNobody = 65534;
  const Commit& c = kCommits[0];
  CutOutcomes outcomes{c.original};
  bool ranThrough = false;
  for (long step = 1; step < 500 && !ranThrough; ++step) {
    SCOPED_TRACE("cut at step " + std::to_string(step));
    TempDirectory dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string path = dir.path() + "/odbc.ini";
    seed(path, c.original);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    std::string expected;
    {  // what the commit writes, as root sees it
      ProfileStore* store = stage(osPosixFileSystem(), path, c, &expected);
      ASSERT_NE(store, nullptr);
      profileStoreClose(store);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 0: the power was cut; 1: the commit ran through and succeeded; 2: it failed
      // without a cut; 3: the writer could not become nobody or open the store.
      if (setegid(kNobody) != 0 || seteuid(kNobody) != 0) _exit(3);
      OsFaultFileSystem* fault = osFaultCreate();
      ProfileStoreError error;
      ProfileStore* store = nullptr;
      if (kqutl16::profileStoreOpenFileOn(osFaultTable(fault), path.c_str(), &store, &error) != ProfileStatus::ok ||
          profileStoreSet(store, c.section, c.key, c.value) != ProfileStatus::ok)
        _exit(3);
      osFaultCutAt(fault, step);
      const ProfileStatus committed = profileStoreCommit(store, &error);
      profileStoreClose(store);
      if (osFaultWasCut(fault)) _exit(0);
      osFaultPowerCut(fault);
      _exit(committed == ProfileStatus::ok ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 3) << "the writer could not run as nobody";
    ASSERT_NE(WEXITSTATUS(status), 2) << "the rewrite failed without a power cut";
    ranThrough = WEXITSTATUS(status) == 1;
    // The next request puts back what a whole journal holds before it reads the file.
    ProfileStoreError error;
    ProfileStore* next = nullptr;
    ASSERT_EQ(profileStoreOpenFile(path.c_str(), &next, &error), ProfileStatus::ok) << error.message;
    profileStoreClose(next);
    EXPECT_EQ(onDisk(path + ".journal"), "(none)");
    outcomes.check(path, expected, ranThrough);
  }
  EXPECT_TRUE(ranThrough);
  outcomes.expectBoth();
}

}  // namespace
