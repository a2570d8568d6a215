// Tests of the bounded reader of whole regular files, on real files of a temporary
// directory: what it reads, what it refuses (at once, for a FIFO without a writer), and
// that every block it took from the caller's allocator is released on each refusal.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "os/whole_file.h"

namespace {

// A malloc allocator that counts live blocks, and can refuse its n-th request.
long liveBlocks = 0;
long failAt = 0;
void* countedAllocate(size_t size) {
  if (failAt > 0 && --failAt == 0) return nullptr;
  ++liveBlocks;
  return std::malloc(size);
}
void* countedReallocate(void* block, size_t size) {
  if (failAt > 0 && --failAt == 0) return nullptr;
  return std::realloc(block, size);
}
void countedRelease(void* block) {
  if (block) --liveBlocks;
  std::free(block);
}
const OsAllocator kCounted = {countedAllocate, countedReallocate, countedRelease};

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/os_whole_file_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempDir() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string& name, const std::string& bytes) const {
    std::string at = path + "/" + name;
    int fd = open(at.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      (void)!write(fd, bytes.data(), bytes.size());
      close(fd);
    }
    return at;
  }
};

struct Case {
  const char* what;
  std::string (*make)(const TempDir&);
  size_t bound;
  OsReadStatus status;
  int error;
  const char* bytes;  // on osReadOk
};

const Case kCases[] = {
    {"a regular file", [](const TempDir& d) { return d.file("a", "[s]\nK=v\n"); }, 100, osReadOk, 0, "[s]\nK=v\n"},
    {"a file exactly at the bound", [](const TempDir& d) { return d.file("a", "12345"); }, 5, osReadOk, 0, "12345"},
    {"an empty file", [](const TempDir& d) { return d.file("a", ""); }, 0, osReadOk, 0, ""},
    {"a file one byte over the bound", [](const TempDir& d) { return d.file("a", "123456"); }, 5, osReadTooLarge, 0,
     nullptr},
    {"a missing file", [](const TempDir& d) { return d.path + "/missing"; }, 100, osReadCannotOpen, ENOENT, nullptr},
    {"a directory", [](const TempDir& d) { return d.path; }, 100, osReadNotRegular, 0, nullptr},
    {"a character device", [](const TempDir&) { return std::string("/dev/null"); }, 100, osReadNotRegular, 0, nullptr},
    // No writer ever opens it: a reader that waited for one would hang the test.
    {"a FIFO",
     [](const TempDir& d) {
       std::string at = d.path + "/fifo";
       return mkfifo(at.c_str(), 0600) == 0 ? at : std::string();
     },
     100, osReadNotRegular, 0, nullptr},
};

TEST(WholeFile, ReadsRegularFilesWithinTheBoundAndRefusesEverythingElse) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string path = c.make(dir);
    ASSERT_FALSE(path.empty());
    OsFileBytes file;
    EXPECT_EQ(osReadWholeFile(osPosixFileSystem(), path.c_str(), c.bound, kCounted, &file), c.status);
    EXPECT_EQ(file.error, c.error);
    if (c.status == osReadOk) {
      ASSERT_NE(file.bytes, nullptr);
      EXPECT_EQ(std::string(file.bytes, file.size), c.bytes);
      EXPECT_EQ(file.bytes[file.size], '\0');
      EXPECT_TRUE(file.settled);
      EXPECT_TRUE(S_ISREG(file.status.st_mode));
      EXPECT_EQ(static_cast<size_t>(file.status.st_size), file.size);
      kCounted.release(file.bytes);
    } else {
      EXPECT_EQ(file.bytes, nullptr);
    }
    EXPECT_EQ(liveBlocks, 0);
  }
}

// Each allocation the reader makes may fail: it then reports lack of memory and holds
// nothing; the loop runs until the read succeeds.
TEST(WholeFile, LackOfMemoryAtAnyAllocationReleasesEverything) {
  TempDir dir;
  std::string path = dir.file("a", std::string(5000, 'x'));
  bool succeeded = false;
  for (long n = 1; n < 20 && !succeeded; ++n) {
    failAt = n;
    OsFileBytes file;
    OsReadStatus status = osReadWholeFile(osPosixFileSystem(), path.c_str(), 1 << 20, kCounted, &file);
    const bool refused = failAt == 0;
    failAt = 0;
    if (refused) {
      EXPECT_EQ(status, osReadOutOfMemory) << n;
      EXPECT_EQ(file.bytes, nullptr);
    } else {
      ASSERT_EQ(status, osReadOk) << n;
      EXPECT_EQ(file.size, 5000u);
      kCounted.release(file.bytes);
      succeeded = true;
    }
    EXPECT_EQ(liveBlocks, 0) << n;
  }
  EXPECT_TRUE(succeeded);
}

// An open file is read from its start whatever its position, and stays open.
TEST(WholeFile, AnOpenFileIsReadFromItsStartAndStaysOpen) {
  TempDir dir;
  std::string path = dir.file("a", "first\nsecond\n");
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 6, SEEK_SET), 6);
  OsFileBytes file;
  ASSERT_EQ(osReadOpenFile(osPosixFileSystem(), fd, 100, kCounted, &file), osReadOk);
  EXPECT_EQ(std::string(file.bytes, file.size), "first\nsecond\n");
  kCounted.release(file.bytes);
  struct stat still;
  EXPECT_EQ(fstat(fd, &still), 0);
  close(fd);
}

}  // namespace
