// The package catalogue file.
#include "package_catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "standin_files.h"
#include "standins/standin_results.h"

namespace {

// Size of the buffers for a new entry and for a line read back. An entry may have at most 2047
// characters, as the NUL takes one.
constexpr size_t kLineSize = 2048;

// The value of "key=" as the field-th blank-separated field of line, or false.
bool fieldValue(std::string_view line, size_t field, std::string_view key, std::string_view& value) {
  // Moves start past one blank per skipped field. In "location=LOC1 collection=C package=P" field
  // 1 starts at 14, behind the blank at 13, and its value is "C". Two blanks in a row would count
  // as an empty field between them.
  size_t start = 0;
  for (size_t i = 0; i < field; ++i) {
    start = line.find(' ', start);
    if (start == std::string_view::npos) return false;
    ++start;
  }
  size_t end = line.find(' ', start);
  std::string_view text = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  // The length is tested first, which keeps the index of the '=' inside the text. "location="
  // passes with an empty value; parseKey turns that down.
  if (text.size() < key.size() + 1 || text.substr(0, key.size()) != key || text[key.size()] != '=')
    return false;
  value = text.substr(key.size() + 1);
  return true;
}

// Reads the three fields that identify a package. They must be the first three and in this order,
// as formatEntry writes them, and none may be empty.
bool parseKey(std::string_view line, std::string_view& location, std::string_view& collection,
              std::string_view& package) {
  return fieldValue(line, 0, "location", location) && fieldValue(line, 1, "collection", collection) &&
         fieldValue(line, 2, "package", package) && !location.empty() && !collection.empty() &&
         !package.empty();
}

// Returns false, so callers can refuse and leave in one statement.
bool unusable(Refusal& refusal, const char* what) {
  refuse(refusal, hyvMfCatalogueUnusable, what);
  return false;
}

// The precision limits the output to the view, which need not end in a NUL. The result is the full
// length even when the text was cut, so a caller can detect that.
int printView(char* out, size_t size, std::string_view a) {
  return std::snprintf(out, size, "%.*s", static_cast<int>(a.size()), a.data());
}

// The catalogue line of a package.
bool formatEntry(const BindCommand& d, const BindCommand& b, const char* userId, char* out,
                 size_t size) {
  // Without a /packageowner option the package belongs to the user who binds it.
  std::string_view owner = d.hasPackageOwner ? d.packageOwner : std::string_view(userId);
  struct Field {
    const char* key;
    std::string_view value;
  };
  // Apart from the grant, the options come from the DEFAULT request. parseKey depends on the first
  // three fields keeping their places.
  const Field fields[] = {
      {"location", d.location},
      {"collection", d.collection},
      {"package", d.package},
      {"owner", owner},
      {"host", d.host == BindHost::mvsspc ? "MVSSPC" : "UDB"},
      {"resourcerelease", d.resourceRelease},
      {"stringdelimiter", d.stringDelimiter},
      {"decimaldelimiter", d.decimalDelimiter},
      {"decimalprecision", d.decimalPrecision},
      {"isolationlevel", d.isolationLevel},
      {"dynamicsections", d.dynamicSections},
      {"defaultchar", d.defaultChar},
      {"grantexecute", b.hasGrantExecute ? b.grantAuthid : std::string_view()},
      {"boundby", userId},
  };
  size_t used = 0;
  for (const Field& field : fields) {
    int written = std::snprintf(out + used, size - used, "%s%s=", used == 0 ? "" : " ", field.key);
    // A result as large as the remaining space means the text was cut. The entry is then refused
    // as a whole, and size - used never reaches 0.
    if (written < 0 || static_cast<size_t>(written) >= size - used) return false;
    used += static_cast<size_t>(written);
    written = printView(out + used, size - used, field.value);
    if (written < 0 || static_cast<size_t>(written) >= size - used) return false;
    used += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

// Copies the catalogue line by line into a replacement file, puts the new entry in, and commits at
// the end. A refusal on the way abandons the replacement and leaves the old catalogue as it was.
bool recordBoundPackage(const char* home, const BindCommand& defaults, const BindCommand& bind,
                        const char* userId, Refusal& refusal) {
  char entry[kLineSize];
  if (!formatEntry(defaults, bind, userId, entry, sizeof entry))
    return unusable(refusal, "the entry is too long");
  if (!ensureStandinDirectory(home)) return unusable(refusal, "its directory cannot be created");
  char path[4096];
  if (!standinPath(home, packagesFileName, path, sizeof path))
    return unusable(refusal, "its path is too long");

  // Held until return, so that no other holder of this lock can change the catalogue between
  // reading it and replacing it; one of the two entries would be lost.
  std::lock_guard<std::mutex> guard(standinFileLock());
  FileReplacement replacement{};
  if (!beginReplacement(path, replacement)) return unusable(refusal, "it cannot be written");
  bool replacing = bind.action == "REPLACE";
  bool written = false;
  FILE* old = openStandinFile(path);
  // A missing file counts as an empty catalogue. Any other failure to open must refuse, or the
  // commit would replace the existing entries with the new one alone.
  if (old == nullptr && errno != ENOENT) {
    abandonReplacement(replacement);
    return unusable(refusal, "it is not a regular file of the user, or others may write it");
  }
  if (old) {
    char line[kLineSize];
    int status;
    int lineNumber = 0;
    while ((status = readLine(old, line, sizeof line)) != 0) {
      ++lineNumber;
      std::string_view location, collection, package;
      // One unreadable or malformed line stops the bind. Skipping it would drop it from the
      // catalogue at the commit.
      if (status < 0 || !parseKey(line, location, collection, package)) {
        std::fclose(old);
        abandonReplacement(replacement);
        char what[64];
        std::snprintf(what, sizeof what, "line %d is malformed", lineNumber);
        return unusable(refusal, what);
      }
      // Location, collection and package together identify an entry, so the same package name may
      // appear in several collections.
      bool same = location == defaults.location && collection == defaults.collection &&
                  package == defaults.package;
      if (same && !replacing) {
        std::fclose(old);
        abandonReplacement(replacement);
        char names[3][72] = {};
        printView(names[0], sizeof names[0], defaults.package);
        printView(names[1], sizeof names[1], defaults.collection);
        printView(names[2], sizeof names[2], defaults.location);
        refuse(refusal, hyvMfPackageExists, names[0], names[1], names[2]);
        return false;
      }
      // The new entry takes the place of the first match, which keeps the order of the file;
      // further lines with the same key are left out.
      if (same) {
        if (!written) std::fprintf(replacement.file, "%s\n", entry);
        written = true;
      } else {
        std::fprintf(replacement.file, "%s\n", line);
      }
    }
    std::fclose(old);
  } else if (errno != ENOENT) {
    abandonReplacement(replacement);
    return unusable(refusal, "it cannot be read");
  }
  // Reached without a match, for ADD as well as for REPLACE: the entry goes to the end.
  if (!written) std::fprintf(replacement.file, "%s\n", entry);
  // The results of the fprintf calls are not looked at one by one, because the stream keeps its
  // error flag; this one test covers them before the commit.
  if (std::ferror(replacement.file) != 0 || !commitReplacement(replacement)) {
    if (replacement.file != nullptr) abandonReplacement(replacement);
    return unusable(refusal, "it cannot be written");
  }
  return true;
}
