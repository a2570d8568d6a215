// The profile store's commit next to a program that rewrites the profile in place
// without a lock (open with truncation, then write the whole file), as the installers'
// own writers do: such a writer that opened the file just before the commit put its
// new file in place, and writes into the old one after, finds its change in the file at
// its next step and keeps it, and the commit's change is kept too.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kqutl16/profile_store.h"
#include "profile_store_file_system.h"
#include "temp_directory_test_support.h"

namespace {

constexpr char kOriginal[] = "[dsn]\nServer=old\n\n[other]\nA=1\n";

std::string onDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeWhole(int fd, const std::string& bytes) {
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// The writer that does not lock. Its first step (it read the original, and adds its
// section) opens the profile right before the store's first placement of its new file
// (a rename or a swap of names onto the profile); it truncates and writes that file
// right after the placement or, when it was slowed down between its open and its
// truncation, while the store flushes the directory. Its second step (it reads the
// profile, and adds an entry to its section) comes after the store's stepAt-th file
// operation since its first write.
struct InPlaceWriter {
  std::string path;
  bool duringFlush = false;
  long stepAt = 0;
  int opened = -1;          // its descriptor between its open and its first write
  long sinceWrite = -1;     // -1 until its first write
  bool secondStepDone = false;

  void firstWrite() {
    ASSERT_EQ(ftruncate(opened, 0), 0);
    writeWhole(opened, std::string(kOriginal) + "\n[theirs]\nDriver=x\n");
    opened = -1;
    sinceWrite = 0;
  }
  void secondStep() {
    std::string now = onDisk(path);
    now += now.find("[theirs]\n") != std::string::npos ? "Port=5179\n" : "[theirs]\nPort=5179\n";
    writeWhole(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC), now);
    secondStepDone = true;
  }
  // Counts one operation of the store; the second step follows the stepAt-th.
  int after(int result) {
    if (sinceWrite >= 0 && !secondStepDone && ++sinceWrite == stepAt) secondStep();
    return result;
  }
  // A placement onto the profile: the first step opened the file before it.
  template <typename Place>
  int placing(const char* onto, Place place) {
    if (opened >= 0 || sinceWrite >= 0 || path != onto) return after(place());
    opened = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const int result = place();
    if (!duringFlush) firstWrite();
    return result;
  }
  int flushing(int result) {
    if (opened < 0) return after(result);
    firstWrite();
    return result;
  }
};

InPlaceWriter* writerOf(void* state) { return static_cast<InPlaceWriter*>(state); }
const OsFileSystem* posix() { return osPosixFileSystem(); }

// The POSIX table, with the writer's steps between the store's operations.
const OsFileSystem kRacedTable = {
    nullptr,
    [](void* s, const char* path, int flags, mode_t mode, int* fd) {
      return writerOf(s)->after(posix()->open(nullptr, path, flags, mode, fd));
    },
    [](void* s, int fd) { return writerOf(s)->after(posix()->close(nullptr, fd)); },
    [](void* s, int fd, void* buffer, size_t count, long long offset, size_t* done) {
      return writerOf(s)->after(posix()->read(nullptr, fd, buffer, count, offset, done));
    },
    [](void* s, int fd, const void* bytes, size_t count, long long offset, size_t* done) {
      return writerOf(s)->after(posix()->write(nullptr, fd, bytes, count, offset, done));
    },
    [](void* s, int fd) { return writerOf(s)->after(posix()->sync(nullptr, fd)); },
    [](void* s, int fd, long long size) { return writerOf(s)->after(posix()->truncate(nullptr, fd, size)); },
    [](void* s, const char* path) { return writerOf(s)->flushing(posix()->syncDirectory(nullptr, path)); },
    [](void* s, const char* from, const char* to) {
      return writerOf(s)->placing(to, [&] { return posix()->rename(nullptr, from, to); });
    },
    [](void* s, const char* path) { return writerOf(s)->after(posix()->unlink(nullptr, path)); },
    [](void* s, int fd, const char* path, bool follow, struct stat* out) {
      return writerOf(s)->after(posix()->status(nullptr, fd, path, follow, out));
    },
    [](void* s, int fd, int operation) { return writerOf(s)->after(posix()->lock(nullptr, fd, operation)); },
    [](void* s, const char* first, const char* second) {
      return writerOf(s)->placing(second, [&] { return posix()->exchange(nullptr, first, second); });
    },
};

bool namesCanBeSwapped(const TempDirectory& dir) {
  const std::string a = dir.file("a", "a"), b = dir.file("b", "b");
  const bool swapped = renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
  unlink(a.c_str());
  unlink(b.c_str());
  return swapped;
}

// The writer's second step after each operation of the store in turn, from the second
// after its first write on (the first is the store's look that finds that write, the
// second its putting the writer's file back; before that no program can tell this
// writer from one that finished before the placement), until it comes only after the
// commit.
TEST(ProfileInPlaceWriter, AWriterThatOpenedTheFileBeforeThePlacementKeepsItsChangeAndOursStays) {
  {
    TempDirectory probe;
    if (!namesCanBeSwapped(probe)) GTEST_SKIP() << "the temporary directory's file system cannot swap two names";
  }
  for (bool duringFlush : {false, true}) {
    bool afterTheCommit = false;
    for (long stepAt = 2; stepAt < 400 && !afterTheCommit; ++stepAt) {
      SCOPED_TRACE(std::string(duringFlush ? "first write while the directory is flushed" : "first write at once") +
                   ", the second step after operation " + std::to_string(stepAt));
      TempDirectory dir;
      InPlaceWriter writer{dir.file("odbc.ini", kOriginal), duringFlush, stepAt};
      OsFileSystem table = kRacedTable;
      table.state = &writer;
      ProfileStoreError error;
      ProfileStore* store = nullptr;
      ASSERT_EQ(kqutl16::profileStoreOpenFileOn(&table, writer.path.c_str(), &store, &error), ProfileStatus::ok)
          << error.message;
      ASSERT_EQ(profileStoreSet(store, "dsn", "Description", "ours"), ProfileStatus::ok);
      EXPECT_EQ(profileStoreCommit(store, &error), ProfileStatus::ok) << error.message;
      profileStoreClose(store);
      ASSERT_GE(writer.sinceWrite, 0) << "the writer's first write never came";
      afterTheCommit = !writer.secondStepDone;
      if (afterTheCommit) writer.secondStep();
      EXPECT_EQ(onDisk(writer.path),
                "[dsn]\nServer=old\nDescription=ours\n\n[other]\nA=1\n\n[theirs]\nDriver=x\nPort=5179\n");
    }
    EXPECT_TRUE(afterTheCommit);
  }
}

}  // namespace
