// The profile store on arbitrary files: parse, look up, remove, rename and change
// sections, and the bytes a commit would write (the store's preview: nothing is synced,
// so a run costs no disk flush). A value set must read back as set; a snapshot of the
// same file (found through its sorted index) must find what the store finds; and on
// files the installer reads as the store does (no NUL byte, no line of 900 bytes or
// more, nothing before the first section) the installer's own parser must find the
// same values in the file read and in the file written.
#include <fcntl.h>
#include <odbcinst.h>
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
#include "kqutl16/ram.h"

namespace {

struct Scratch {
  std::string input, output;  // the file read, the file the preview is written to
};

const Scratch& scratch() {
  static const Scratch files = [] {
    char tmpl[] = "/tmp/profile-store-fuzz.XXXXXX";
    const char* made = mkdtemp(tmpl);
    std::string dir = made ? made : "/tmp";
    // The snapshot and the installer read the user's file of the default mode; the
    // system's folder holds no odbc.ini.
    setenv("ODBCSYSINI", (dir + "/system").c_str(), 1);
    return Scratch{dir + "/odbc.ini", dir + "/written.ini"};
  }();
  return files;
}

// Writes the file and dates it a minute back: a file another program wrote moments ago
// is read until it stays still, which would make each run wait.
void writeBytes(const std::string& path, const char* bytes, size_t size) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
  }
  timespec past[2];
  clock_gettime(CLOCK_REALTIME, &past[0]);
  past[0].tv_sec -= 60;
  past[1] = past[0];
  utimensat(AT_FDCWD, path.c_str(), past, 0);
}

// Points the installer's and the snapshot's "odbc.ini" at path, with no cached read.
void readFrom(const std::string& path) {
  setenv("ODBCINI", path.c_str(), 1);
  profileStoreRefreshInstallerCache();
}

// Whether the installer reads these bytes line by line as the store does.
bool installerReadsAlike(const char* bytes, size_t size) {
  if (std::memchr(bytes, '\0', size)) return false;
  size_t line = 0;
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\n') line = 0;
    else if (++line >= 900) return false;
  }
  return true;
}

std::vector<std::string> sectionNames(size_t fileSize) {
  std::vector<std::string> names;
  ProfileSnapshot* snapshot = nullptr;
  if (profileSnapshotOpen(&snapshot) != ProfileStatus::ok) abort();  // ODBCINI names the file: a snapshot must be had
  std::vector<char> list(fileSize + 2);
  size_t whole = 0;
  if (profileSnapshotSections(snapshot, list.data(), list.size(), &whole) != ProfileStatus::ok) abort();
  if (whole < 1 || whole > list.size()) abort();  // names come from the file's bytes
  for (const char* name = list.data(); *name; name += std::strlen(name) + 1) names.emplace_back(name);
  profileSnapshotClose(snapshot);
  return names;
}

// Every section the snapshot lists is looked up in the snapshot and the store (and, when
// asked, the installer): the same result, the same value.
void compareReaders(const ProfileStore* store, const std::vector<std::string>& names, bool withInstaller) {
  ProfileSnapshot* snapshot = nullptr;
  if (profileSnapshotOpen(&snapshot) != ProfileStatus::ok) abort();
  // Enough lookups first that the snapshot sorts its names (it does at the 256th): the
  // comparison below then goes through that index.
  char unused[2];
  for (int i = 0; i < 300; ++i) profileSnapshotGet(snapshot, "", "K", unused, sizeof(unused), nullptr);
  for (const std::string& name : names) {
    for (const char* key : {"K", "Driver"}) {
      char fromSnapshot[64], fromStore[64], fromInstaller[64];
      size_t aLength = 0, bLength = 0;
      ProfileStatus a = profileSnapshotGet(snapshot, name.c_str(), key, fromSnapshot, sizeof(fromSnapshot), &aLength);
      ProfileStatus b = profileStoreGet(store, name.c_str(), key, fromStore, sizeof(fromStore), &bLength);
      if (a != b || aLength != bLength || std::strcmp(fromSnapshot, fromStore) != 0) abort();
      if (!withInstaller) continue;
      static const char kMissing[] = "\x01(missing)";
      SQLGetPrivateProfileString(name.c_str(), key, kMissing, fromInstaller, sizeof(fromInstaller), "odbc.ini");
      if (std::strcmp(fromInstaller, b != ProfileStatus::ok ? kMissing : fromStore) != 0) abort();
    }
  }
  profileSnapshotClose(snapshot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Scratch& files = scratch();
  const char* bytes = reinterpret_cast<const char*>(data);
  writeBytes(files.input, bytes, size);
  readFrom(files.input);
  ProfileStoreError error;
  ProfileStore* store = nullptr;
  if (profileStoreOpenFile(files.input.c_str(), &store, &error) != ProfileStatus::ok) return 0;
  const bool alike = installerReadsAlike(bytes, size);
  compareReaders(store, sectionNames(size), alike);
  char value[64];
  profileStoreGet(store, "a", "K", value, sizeof(value), nullptr);
  profileStoreRemoveSection(store, "gone");
  profileStoreRenameSection(store, "old", "renamed");
  bool set = profileStoreSet(store, "a", "K", "fuzzed value") == ProfileStatus::ok;
  char* written = nullptr;
  size_t writtenSize = 0;
  bool previewed = set && profileStorePreview(store, &written, &writtenSize) == ProfileStatus::ok;
  profileStoreClose(store);
  if (!previewed) return 0;

  writeBytes(files.output, written, writtenSize);
  ramFree(written);
  readFrom(files.output);
  if (profileStoreOpenFile(files.output.c_str(), &store, &error) != ProfileStatus::ok) abort();
  size_t length = 0;
  if (profileStoreGet(store, "a", "K", value, sizeof(value), &length) != ProfileStatus::ok) abort();
  if (length != 12 || std::strcmp(value, "fuzzed value") != 0) abort();
  compareReaders(store, sectionNames(writtenSize), alike);
  profileStoreClose(store);
  return 0;
}
