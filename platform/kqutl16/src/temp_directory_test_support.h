// Test support: a fresh temporary directory, removed with everything in it when the
// object dies.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kqutl16-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // Writes a file into the directory; returns its full path.
  std::string file(const std::string& name, const std::string& contents) const {
    std::string full = path_ + "/" + name;
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
