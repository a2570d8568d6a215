// Tests of the power-cut double on real files: what a cut keeps and what it drops, for
// each kind of change, and that the machine is dead afterwards.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fault_file_system.h"

namespace {

// Holds one test's files and removes the directory with all that is in it at scope end. Keep it a
// local that is not copied: a copy would delete the directory as soon as either of the two goes
// out of scope.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/os_fault_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempDir() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
};

// What a name holds on disk, "-" when there is no file.
std::string onDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "-";
  std::ostringstream bytes;
  // For an empty file this inserts nothing and sets failbit on bytes, but str() still gives "".
  // That keeps an empty file ("") apart from a missing one ("-"), a difference the cases below
  // rely on.
  bytes << in.rdbuf();
  return bytes.str();
}

// A synced file made without the double: it counts as on disk.
void seed(const std::string& path, const std::string& bytes) {
  // An ASSERT that fails here returns from seed only; the calling test records the failure and
  // runs on.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(fsync(fd), 0);
  close(fd);
}

// Steps through the table, in a directory holding "old" = "before".
struct Steps {
  const OsFileSystem* fs;
  std::string dir;
  // Builds the same spelling that the tests use for seed and onDisk. The double knows files by
  // their path as given, so a second spelling would be a second file to it.
  std::string at(const char* name) const { return dir + "/" + name; }
  // Makes a new file and returns its open descriptor, which the caller must close through the
  // table. O_EXCL makes the open fail if the name exists. sync covers the file's bytes only; the
  // name itself lasts only after syncDir.
  int create(const char* name, const std::string& bytes, bool sync) const {
    int fd = -1;
    EXPECT_EQ(fs->open(fs->state, at(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600, &fd), 0);
    size_t done = 0;
    EXPECT_EQ(fs->write(fs->state, fd, bytes.data(), bytes.size(), 0, &done), 0);
    if (sync) {
      EXPECT_EQ(fs->sync(fs->state, fd), 0);
    }
    return fd;
  }
  // Changes the file in place, so the name and the directory stay as they were and only the file's
  // own sync decides what a cut keeps.
  void overwrite(const char* name, const std::string& bytes, bool sync) const {
    int fd = -1;
    EXPECT_EQ(fs->open(fs->state, at(name).c_str(), O_WRONLY, 0, &fd), 0);
    size_t done = 0;
    EXPECT_EQ(fs->write(fs->state, fd, bytes.data(), bytes.size(), 0, &done), 0);
    // The file is opened without O_TRUNC, so a shorter text leaves a tail: "after" over "before"
    // reads "aftere" until this cuts it to 5 bytes. It comes before the sync so that the synced
    // state has the new length too.
    EXPECT_EQ(fs->truncate(fs->state, fd, static_cast<long long>(bytes.size())), 0);
    if (sync) {
      EXPECT_EQ(fs->sync(fs->state, fd), 0);
    }
    fs->close(fs->state, fd);
  }
  void syncDir() const { EXPECT_EQ(fs->syncDirectory(fs->state, dir.c_str()), 0); }
};

// One change made through the table and what the cut must leave of it. run starts with "old"
// synced and no "new"; in the expected values "-" means no file and "" an empty one.
struct Case {
  const char* what;
  std::function<void(const Steps&)> run;
  std::string oldAfter, newAfter;  // what "old" and "new" hold after the cut
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"bytes written and not synced are lost", [](const Steps& s) { s.overwrite("old", "after", false); }, "before",
       "-"},
      {"bytes written and synced stay", [](const Steps& s) { s.overwrite("old", "after", true); }, "after", "-"},
      {"only the bytes up to the last sync stay",
       [](const Steps& s) {
         s.overwrite("old", "after", true);
         // The cut must go back to the latest sync, which is "after", and not to the "before" that
         // the double saw first.
         s.overwrite("old", "later", false);
       },
       "after", "-"},
      {"a file created without a directory sync disappears",
       [](const Steps& s) { s.fs->close(s.fs->state, s.create("new", "fresh", true)); }, "before", "-"},
      {"a file created and its directory synced stays",
       [](const Steps& s) {
         s.fs->close(s.fs->state, s.create("new", "fresh", true));
         s.syncDir();
       },
       "before", "fresh"},
      {"a synced directory keeps a file whose bytes were not synced, empty",
       [](const Steps& s) {
         // The name is made to last by the directory sync but no bytes ever were, so the file must
         // come back empty and not be missing.
         s.fs->close(s.fs->state, s.create("new", "fresh", false));
         s.syncDir();
       },
       "before", ""},
      {"a rename over a file without a directory sync is undone",
       [](const Steps& s) {
         s.fs->close(s.fs->state, s.create("new", "fresh", true));
         // Both names change here and neither change is synced: "old" stands for its former file
         // again, and "new", which no directory sync ever saw, is gone.
         EXPECT_EQ(s.fs->rename(s.fs->state, s.at("new").c_str(), s.at("old").c_str()), 0);
       },
       "before", "-"},
      {"a rename over a file and a directory sync stay",
       [](const Steps& s) {
         s.fs->close(s.fs->state, s.create("new", "fresh", true));
         EXPECT_EQ(s.fs->rename(s.fs->state, s.at("new").c_str(), s.at("old").c_str()), 0);
         s.syncDir();
       },
       "fresh", "-"},
      {"a renamed file whose bytes were not synced comes out empty",
       [](const Steps& s) {
         s.fs->close(s.fs->state, s.create("new", "fresh", false));
         EXPECT_EQ(s.fs->rename(s.fs->state, s.at("new").c_str(), s.at("old").c_str()), 0);
         // This fixes the new name but not the bytes behind it. "old" now stands for a file with
         // nothing synced, so the result is "" and the former "before" is lost as well.
         s.syncDir();
       },
       "", "-"},
      {"a swap of two names without a directory sync is undone",
       [](const Steps& s) {
         s.fs->close(s.fs->state, s.create("new", "fresh", true));
         // Makes "new" part of the synced directory, so that undoing the swap has two files to put
         // back. Without it "new" would come out as "-".
         s.syncDir();
         EXPECT_EQ(s.fs->exchange(s.fs->state, s.at("new").c_str(), s.at("old").c_str()), 0);
       },
       "before", "fresh"},
      {"a swap of two names and a directory sync stay",
       [](const Steps& s) {
         s.fs->close(s.fs->state, s.create("new", "fresh", true));
         // No sync stands between creation and swap; the single one that follows has to keep both
         // changes.
         EXPECT_EQ(s.fs->exchange(s.fs->state, s.at("new").c_str(), s.at("old").c_str()), 0);
         s.syncDir();
       },
       "fresh", "before"},
      {"a removal without a directory sync is undone",
       [](const Steps& s) { EXPECT_EQ(s.fs->unlink(s.fs->state, s.at("old").c_str()), 0); }, "before", "-"},
      {"a removal and a directory sync stay",
       [](const Steps& s) {
         EXPECT_EQ(s.fs->unlink(s.fs->state, s.at("old").c_str()), 0);
         s.syncDir();
       },
       "-", "-"},
  };
  return all;
}

// Each case gets its own directory and double, so no synced state carries over. The files are read
// after the cut and before TempDir removes them.
TEST(FaultFileSystem, APowerCutKeepsWhatWasSyncedAndDropsEverythingElse) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    seed(dir.path + "/old", "before");
    OsFaultFileSystem* fault = osFaultCreate();
    // Steps only borrows the table, so it must not be used after osFaultFree.
    Steps steps{osFaultTable(fault), dir.path};
    c.run(steps);
    osFaultPowerCut(fault);
    EXPECT_EQ(onDisk(dir.path + "/old"), c.oldAfter);
    EXPECT_EQ(onDisk(dir.path + "/new"), c.newAfter);
    osFaultFree(fault);
  }
}

// The cut comes at the n-th operation: the ones before it work, it and every later one
// but close fail, and the files are as the cut left them.
TEST(FaultFileSystem, ACutAtTheNthOperationFailsItAndEveryLaterOne) {
  TempDir dir;
  const std::string path = dir.path + "/old";
  seed(path, "before");
  OsFaultFileSystem* fault = osFaultCreate();
  const OsFileSystem* fs = osFaultTable(fault);
  // Counting starts here; seed used plain POSIX calls, which the double does not count.
  osFaultCutAt(fault, 3);
  int fd = -1;
  ASSERT_EQ(fs->open(fs->state, path.c_str(), O_WRONLY, 0, &fd), 0);  // 1
  size_t done = 0;
  // "after!" has the 6 bytes of "before", so the overwrite needs no truncate, which would count as
  // an operation and take the cut away from the sync.
  EXPECT_EQ(fs->write(fs->state, fd, "after!", 6, 0, &done), 0);      // 2
  EXPECT_FALSE(osFaultWasCut(fault));
  EXPECT_EQ(fs->sync(fs->state, fd), EIO);  // 3: the power goes before the sync
  EXPECT_TRUE(osFaultWasCut(fault));
  // The write did reach the real file, so finding "before" shows that the cut itself put the bytes
  // back.
  EXPECT_EQ(onDisk(path), "before");
  struct stat status;
  EXPECT_EQ(fs->status(fs->state, -1, path.c_str(), true, &status), EIO);
  int other = -1;
  EXPECT_EQ(fs->open(fs->state, path.c_str(), O_RDONLY, 0, &other), EIO);
  EXPECT_EQ(other, -1);
  // The descriptor was opened before the cut and is still a real one; close has to work on a dead
  // machine so that it can be given back.
  EXPECT_EQ(fs->close(fs->state, fd), 0);
  osFaultFree(fault);
}

}  // namespace
