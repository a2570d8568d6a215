// The profile store on arbitrary files: parse, look up, remove, rename and change
// sections, commit, read back. A value set must read back as set, and a snapshot of the
// same file (found through its sorted index) must find what the store finds.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kqutl16/profile_store.h"

namespace {

const std::string& scratchFile() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/profile-store-fuzz.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    std::string file = std::string(dir ? dir : "/tmp") + "/odbc.ini";
    // The snapshot reads the user's file of the installer's default mode; the system's
    // folder holds no odbc.ini.
    setenv("ODBCINI", file.c_str(), 1);
    setenv("ODBCSYSINI", (std::string(dir ? dir : "/tmp") + "/system").c_str(), 1);
    return file;
  }();
  return path;
}

// Every section the snapshot lists is looked up in both: the same result, the same value.
void compareWithSnapshot(const ProfileStore* store, size_t fileSize) {
  ProfileSnapshot* snapshot = profileSnapshotOpen();
  if (!snapshot) abort();  // ODBCINI names the file: a snapshot must be had
  // Enough lookups first that the snapshot sorts its names (it does at the 256th): the
  // comparison below then goes through that index.
  char unused[2];
  for (int i = 0; i < 300; ++i) profileSnapshotGet(snapshot, "", "K", unused, sizeof(unused));
  std::vector<char> names(fileSize + 2);
  long whole = profileSnapshotSections(snapshot, names.data(), names.size());
  if (whole < 1 || static_cast<size_t>(whole) > names.size()) abort();  // names come from the file's bytes
  for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
    char fromSnapshot[64], fromStore[64];
    for (const char* key : {"K", "Driver"}) {
      long a = profileSnapshotGet(snapshot, name, key, fromSnapshot, sizeof(fromSnapshot));
      long b = profileStoreGet(store, name, key, fromStore, sizeof(fromStore));
      if (a != b || std::strcmp(fromSnapshot, fromStore) != 0) abort();
    }
  }
  profileSnapshotClose(snapshot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchFile();
  std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Dated a minute back: a file another program wrote moments ago is read until it stays
  // still, which would make each run wait.
  timespec past[2];
  clock_gettime(CLOCK_REALTIME, &past[0]);
  past[0].tv_sec -= 60;
  past[1] = past[0];
  utimensat(AT_FDCWD, path.c_str(), past, 0);
  ProfileStoreError error;
  ProfileStore* store = profileStoreOpenFile(path.c_str(), &error);
  if (!store) return 0;
  compareWithSnapshot(store, size);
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
