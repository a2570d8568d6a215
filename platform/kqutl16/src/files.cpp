// Files, names and dates: read-only file handles over descriptors of the operating-system
// layer's file table, a file's modification date and size, splitting a path, and the
// local time.
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "kqutl16/files.h"
#include "kqutl16/text.h"
#include "os/whole_file.h"

namespace {

// Handles are descriptor + 1, so that 0 stays "no file" even for descriptor 0.
BosFile handleOf(int fd) { return static_cast<BosFile>(fd) + 1; }
int descriptorOf(BosFile handle) { return static_cast<int>(handle - 1); }

constexpr size_t kDateTextSize = 32;

}  // namespace

WvStatus bosFileOpen(const char* path, int mode, BosFile* handle) {
  if (handle == nullptr) return 1;
  *handle = 0;
  if (path == nullptr || mode != 0) return 1;
  // Opened without waiting, and kept only when it is a regular file: a FIFO in the
  // place of a file would block the caller until some writer came.
  int fd = -1, why = 0;
  struct stat info {};
  if (osOpenRegularFile(osPosixFileSystem(), path, &fd, &info, &why) != osReadOk) return 1;
  *handle = handleOf(fd);
  return 0;
}

WvStatus bosFileRead(BosFile handle, long offset, void* buffer, size_t count, size_t* done) {
  if (done != nullptr) *done = 0;
  if (handle <= 0 || offset < 0 || (buffer == nullptr && count > 0)) return 1;
  const OsFileSystem* fs = osPosixFileSystem();
  size_t total = 0;
  while (total < count) {
    size_t got = 0;
    if (fs->read(fs->state, descriptorOf(handle), static_cast<char*>(buffer) + total, count - total,
                 static_cast<long long>(offset) + static_cast<long long>(total), &got) != 0) {
      if (done != nullptr) *done = total;
      return 1;
    }
    if (got == 0) break;  // end of file
    total += got;
  }
  if (done != nullptr) *done = total;
  return 0;
}

WvStatus bosFileClose(BosFile handle) {
  if (handle == 0) return 0;
  if (handle < 0) return 1;
  const OsFileSystem* fs = osPosixFileSystem();
  return fs->close(fs->state, descriptorOf(handle)) == 0 ? 0 : 1;
}

WvStatus bosFileDateSize(const char* path, char* dateText, long* size) {
  if (dateText != nullptr) dateText[0] = '\0';
  struct stat info;
  const OsFileSystem* fs = osPosixFileSystem();
  if (path == nullptr || fs->status(fs->state, -1, path, true, &info) != 0) return 1;
  struct tm local;
  time_t modified = info.st_mtime;
  if (localtime_r(&modified, &local) == nullptr) return 1;
  if (dateText != nullptr && std::strftime(dateText, kDateTextSize, "%Y-%m-%d %H:%M", &local) == 0) {
    dateText[0] = '\0';
    return 1;
  }
  if (size != nullptr) *size = static_cast<long>(info.st_size);
  return 0;
}

WvStatus bosParseName(const char* path, char* name, char* ext, int /*flags*/) {
  if (path == nullptr) path = "";
  const char* slash = std::strrchr(path, '/');
  const char* fileName = slash ? slash + 1 : path;
  if (name != nullptr) strCopy(name, 260, fileName);
  if (ext != nullptr) {
    // A leading dot marks a hidden file, not an extension.
    const char* dot = std::strrchr(fileName, '.');
    strCopy(ext, 4, (dot != nullptr && dot != fileName) ? dot + 1 : "");
  }
  return 0;
}

WvStatus bosdate(os_time* now) {
  if (now == nullptr) return 1;
  *now = os_time{};
  struct timespec clock;
  struct tm local;
  if (clock_gettime(CLOCK_REALTIME, &clock) != 0 || localtime_r(&clock.tv_sec, &local) == nullptr)
    return 1;
  now->year = static_cast<uint16_t>(local.tm_year + 1900);
  now->month = static_cast<uint16_t>(local.tm_mon + 1);
  now->day = static_cast<uint16_t>(local.tm_mday);
  now->hour = static_cast<uint16_t>(local.tm_hour);
  now->minute = static_cast<uint16_t>(local.tm_min);
  now->second = static_cast<uint16_t>(local.tm_sec);
  now->millisecond = static_cast<uint16_t>(clock.tv_nsec / 1000000);
  now->weekday = static_cast<uint16_t>(local.tm_wday);
  return 0;
}
