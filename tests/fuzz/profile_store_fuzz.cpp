// The profile store on arbitrary files: parse, look up, remove, rename and change
// sections, commit, read back. A value set must read back as set.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "kqutl16/profile_store.h"

namespace {

const std::string& scratchFile() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/profile-store-fuzz.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return std::string(dir ? dir : "/tmp") + "/odbc.ini";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchFile();
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  ProfileStoreError error;
  ProfileStore* store = profileStoreOpenFile(path.c_str(), &error);
  if (!store) return 0;
  char value[64];
  profileStoreGet(store, "a", "K", value, sizeof(value));
  profileStoreRemoveSection(store, "gone");
  profileStoreRenameSection(store, "old", "renamed");
  bool set = profileStoreSet(store, "a", "K", "fuzzed value") == 0;
  bool committed = set && profileStoreCommit(store, &error) == 0;
  profileStoreClose(store);
  if (!committed) return 0;

  store = profileStoreOpenFile(path.c_str(), &error);
  if (!store) abort();
  long length = profileStoreGet(store, "a", "K", value, sizeof(value));
  profileStoreClose(store);
  if (length != 12 || std::strcmp(value, "fuzzed value") != 0) abort();
  return 0;
}
