// A copy of this build's programs and libraries in a private temporary directory that
// another user can reach, for tests that run a program as that user. The build tree
// may sit where only its owner can enter (a clone in root's home, mode 0700), and a
// program the other user cannot reach would fail to start (status 126) rather than
// show what the test looks at.
//
// The copy keeps the build's layout (bin/ beside lib/), so the programs find the
// libraries, the resource file and the connection test's helper through their
// $ORIGIN RUNPATH as in the build tree. When the run goes against an installer built
// from source (HYV_EXPECT_ODBCINST names its libodbcinst), that installer's libraries
// are copied too and libraryPath() names them. The destructor removes the copy.
//
// Used from one thread; the object owns its directory.
#pragma once
#include <string>

namespace hyvtest {

class StagedBuild {
 public:
  // Copies the program at programPath and every file of the build's lib directory
  // beside its bin directory; without a program, the lib directory of this build alone
  // (for a test that loads the setup library in a process of another user).
  explicit StagedBuild(const std::string& programPath = "");
  ~StagedBuild();
  StagedBuild(const StagedBuild&) = delete;
  StagedBuild& operator=(const StagedBuild&) = delete;

  // Empty when the copy is complete and others may reach it; otherwise why not.
  const std::string& error() const { return error_; }
  const std::string& program() const { return program_; }  // the copied program, if any
  std::string setupLibrary() const { return dir_ + "/lib/libhyvsetup.so"; }
  // The directory of the copied installer for LD_LIBRARY_PATH, or "" for the system's.
  const std::string& libraryPath() const { return libraryPath_; }

 private:
  std::string dir_, program_, libraryPath_, error_;
};

// Whether a user other than the owner may reach path: every directory on the way to
// it (and path itself, when it is one) lets others pass. On false, why names the first
// directory that does not.
bool othersCanReach(const std::string& path, std::string* why);

}  // namespace hyvtest
