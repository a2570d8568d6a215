/*
 * Builds a temporary copy of the build under /tmp in which a program can run as another user. The
 * constructor does all the work in order: it makes the directory, copies the program, the
 * libraries and, where one is named, the installer, then opens the modes. The first failing step
 * leaves its message in error_ and ends the constructor. The last step walks the finished path
 * with othersCanReach, and the destructor removes whatever was copied.
 */
#include "staged_build.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace hyvtest {
namespace fs = std::filesystem;

namespace {

// Copies every regular file of from (symbolic links followed) into to, with its mode.
bool copyFiles(const fs::path& from, const fs::path& to, std::string* error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    if (!e.is_regular_file()) continue;  // follows links, so libfoo.so.2 -> .so.2.0.0 is copied
    fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) break;
  }
  if (ec) *error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

bool othersCanReach(const std::string& path, std::string* why) {
  fs::path p = fs::absolute(path);
  for (fs::path at = p; !at.empty(); at = at.parent_path()) {
    struct stat st;
    // Passing through a directory needs only its execute bit for others: 0711 passes, 0700 does
    // not. A plain file at the end of the path is not judged by its mode.
    if (stat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0) {
      if (why) {
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        *why = at.string() + " cannot be entered by other users (mode " + mode + ")";
      }
      return false;
    }
    // The parent of "/" is "/" itself, so without this stop the loop would never end.
    if (at == at.root_path()) break;
  }
  return true;
}

StagedBuild::StagedBuild(const std::string& programPath) {
  char tmpl[] = "/tmp/hyvtest-stage.XXXXXX";
  if (!mkdtemp(tmpl)) {
    error_ = std::string("cannot make a directory in /tmp: ") + strerror(errno);
    return;
  }
  dir_ = tmpl;
  std::error_code ec;
  fs::path libraries = HYV_LIB_DIR;
  if (!programPath.empty()) {
    const fs::path source(programPath);
    fs::create_directories(dir_ + "/bin", ec);
    program_ = dir_ + "/bin/" + source.filename().string();
    fs::copy_file(source, program_, ec);
    if (ec) {
      error_ = "cannot copy " + programPath + ": " + ec.message();
      return;
    }
    // The lib directory beside the program's bin directory, as the build lays it out.
    libraries = source.parent_path().parent_path() / "lib";
  }
  if (!copyFiles(libraries, dir_ + "/lib", &error_)) return;
  if (const char* installer = getenv("HYV_EXPECT_ODBCINST")) {
    if (!copyFiles(fs::path(installer).parent_path(), dir_ + "/installer", &error_)) return;
    libraryPath_ = dir_ + "/installer";
  }
  // mkdtemp makes the directory 0700; every user may enter and read the copy.
  const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
  // The empty string stands for the directory itself. bin and installer exist only when a program
  // or an installer was copied.
  for (const char* sub : {"", "/bin", "/lib", "/installer"}) {
    if (fs::exists(dir_ + sub)) fs::permissions(dir_ + sub, open, ec);
  }
  // The result can be dropped, since a refusal writes its reason into error_.
  othersCanReach(dir_ + "/lib", &error_);
}

StagedBuild::~StagedBuild() {
  std::error_code ec;
  // dir_ is empty when mkdtemp failed, so nothing is removed then; a partial copy is.
  if (dir_.rfind("/tmp/hyvtest-stage.", 0) == 0) fs::remove_all(dir_, ec);
}

}  // namespace hyvtest
