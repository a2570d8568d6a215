// doctor --fix: the repairs that are safe and lossless, each listed before it is done,
// each one commit of the profile store on one file (locked, written to a temporary file
// and renamed over the original, so a failure leaves the file as it was). Only files
// this user may write are touched; with --dry-run nothing is.
#include <unistd.h>

#include <cstdlib>
#include <climits>
#include <cerrno>
#include <cstring>
#include <string>

#include "doctor.h"
#include "kqutl16/profile_store.h"
#include "output.h"

std::string mayRewrite(const std::string& path) {
  if (path.empty() || path[0] != '/') return "its path is not absolute";
  if (access(path.c_str(), W_OK) != 0) return std::string("you may not write it: ") + std::strerror(errno);
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return std::strerror(errno);
  std::string dir = real;
  dir.erase(dir.rfind('/'));
  if (dir.empty()) dir = "/";
  // The commit writes a new file beside it and renames it over the old one.
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return "you may not create files in " + dir + ": " + std::strerror(errno);
  return "";
}

std::string describeFix(const Fix& fix) {
  switch (fix.kind) {
    case FixKind::none: return "";
    case FixKind::removeByteOrderMark: return "remove the byte-order mark at the start of " + fix.file;
    case FixKind::unindentEntries: return "take the leading blanks off the indented entries of " + fix.file;
    case FixKind::addDataSourcesEntry:
      return "add " + fix.section + "=" + fix.value + " to [ODBC Data Sources] of " + fix.file;
    case FixKind::renameDriverEntry: return "set Driver=" + fix.value + " in [" + fix.section + "] of " + fix.file;
  }
  return "";
}

namespace {

// One repair through the store; "" when done, else why not.
std::string repair(const Fix& fix) {
  ProfileStoreError error{};
  ProfileStore* store = nullptr;
  if (profileStoreOpenFile(fix.file.c_str(), &store, &error) != ProfileStatus::ok) return error.message;
  ProfileStatus staged = ProfileStatus::ok;
  int changed = 1;
  switch (fix.kind) {
    case FixKind::none:
      break;
    case FixKind::removeByteOrderMark:
      staged = profileStoreRepairLayout(store, profileRepairByteOrderMark, &changed);
      break;
    case FixKind::unindentEntries:
      staged = profileStoreRepairLayout(store, profileRepairIndentedEntries, &changed);
      break;
    case FixKind::addDataSourcesEntry:
      staged = profileStoreSet(store, "ODBC Data Sources", fix.section.c_str(), fix.value.c_str());
      break;
    case FixKind::renameDriverEntry:
      // Only an existing section gets the entry: a set would otherwise make one.
      staged = profileStoreHasSection(store, fix.section.c_str()) == ProfileStatus::ok
                   ? profileStoreSet(store, fix.section.c_str(), "Driver", fix.value.c_str())
                   : ProfileStatus::missing;
      break;
  }
  std::string why;
  if (staged != ProfileStatus::ok) why = "the change could not be staged (out of memory, or the file changed meanwhile)";
  else if (!changed) why = "";  // already as it should be
  else if (profileStoreCommit(store, &error) != ProfileStatus::ok) why = error.message;
  profileStoreClose(store);
  return why;
}

}  // namespace

void applyFixes(DoctorReport* report, bool dryRun, std::FILE* out) {
  // The layout repairs first: a file with a byte-order mark cannot take other changes.
  for (FixKind pass : {FixKind::removeByteOrderMark, FixKind::unindentEntries, FixKind::addDataSourcesEntry,
                       FixKind::renameDriverEntry}) {
    for (Finding& f : report->findings) {
      if (f.fix.kind != pass) continue;
      const std::string text = describeFix(f.fix);
      if (dryRun) {
        std::fprintf(out, "would fix: %s\n", printable(text).c_str());
        continue;
      }
      std::fprintf(out, "fixing: %s\n", printable(text).c_str());
      std::fflush(out);
      const std::string why = repair(f.fix);
      if (why.empty()) {
        f.fixed = true;
      } else {
        std::fprintf(out, "  not fixed: %s\n", printable(why).c_str());
      }
    }
  }
}
