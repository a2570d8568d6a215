// What unixODBC's reader (2.3.11) makes of a profile file's bytes, line by line, and the
// profile store's lock beside it. The file is read once, whole, and never written here.
//
// The reader's rules that surprise people: a UTF-8 byte-order mark makes the whole file
// unreadable; text before the first section too; a line of 1,000 bytes or more is cut
// and its tail becomes an entry of its own; of duplicate sections or keys the first
// wins; blanks at the end of a value are trimmed; in the file read second (the system
// odbc.ini while a user odbc.ini exists) an entry line must begin with a letter or digit,
// so indented entries come back empty.
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "doctor.h"

namespace {

// Compared with the length of a line without its newline and carriage return: 999 bytes pass, 1000
// are reported.
constexpr size_t kReaderLineLimit = 1000;

// A carriage return is left out on purpose: trim removes it separately, and the checks for
// indentation and trailing blanks look for spaces and tabs only.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Text made only of blanks gives "", because the second loop stops at begin. The line loop relies
// on this to skip blank lines.
std::string trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (isBlank(text[begin]) || text[begin] == '\r')) ++begin;
  while (end > begin && (isBlank(text[end - 1]) || text[end - 1] == '\r')) --end;
  return text.substr(begin, end - begin);
}

// Used for map keys, so that names differing only in case collide. The cast to unsigned char is
// needed because std::tolower is undefined for negative values, which bytes above 127 can be in a
// plain char.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string at(const std::string& path, size_t line) { return path + ":" + std::to_string(line); }

// The first bytes of text, for evidence.
std::string excerpt(const std::string& text) { return text.size() > 60 ? text.substr(0, 60) + "..." : text; }

}  // namespace

// An empty section lints every section, otherwise only the named one. The byte-order mark and text
// before the first section are reported either way, since they affect the whole file. appended
// says that a user odbc.ini exists; it only decides the severity and wording of the indentation
// finding.
void lintProfileFile(const std::string& path, const char* role, const std::string& section, bool appended,
                     DoctorReport* report) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // missing or unreadable: said with the file list
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string bytes = whole.str();
  // Empty when this user may rewrite the file, otherwise the reason why not. Findings attach an
  // automatic fix only when it is empty, and quote the reason in their advice when it is not.
  const std::string fixable = mayRewrite(path);

  size_t start = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    Finding& f = report->add(Severity::error, "byte-order-mark",
                             std::string("the ") + role + " begins with a UTF-8 byte-order mark: the installer "
                                 "cannot read the file at all",
                             fixable.empty() ? "run hyvsetup doctor --fix, or save the file without a BOM"
                                             : "save the file without a BOM (" + fixable + ")");
    // The excerpt is the first line without the mark: with the newline at offset 11, substr(3, 8)
    // gives "[Shared]". With no newline the count stays huge and substr runs to the end of the
    // file.
    f.evidence.push_back(at(path, 1) + ": bytes EF BB BF before '" + excerpt(bytes.substr(3, bytes.find('\n') - 3)) + "'");
    if (fixable.empty()) f.fix = {FixKind::removeByteOrderMark, path, "", ""};
    // The remaining checks read the file as if the mark were gone. Otherwise the first header
    // would not start with '[' and would also be reported as text before the first section.
    start = 3;
  }

  // The map holds lower-case keys, so the first entry's own spelling is kept here for the
  // evidence.
  struct Seen {
    size_t line;
    std::string key, value;
  };
  std::map<std::string, size_t> sections;     // lower-case name -> first line
  std::map<std::string, Seen> keys;           // lower-case key of the current section -> first
  std::string current;                        // the current section's name ("" before the first)
  bool inSection = false;
  bool wanted = section.empty();
  // Collected during the loop and reported afterwards as one finding that lists all the lines.
  std::vector<size_t> indented;
  size_t lineNumber = 0;
  // A last line without a newline is still read: end becomes the file size and pos passes it. A
  // final newline adds no extra empty line.
  for (size_t pos = start; pos < bytes.size();) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    // Counted before blank lines and comments are skipped, so the numbers match those of an
    // editor.
    ++lineNumber;
    const std::string trimmed = trim(line);
    if (trimmed.empty()) continue;
    // Before the first section a header counts only when '[' is the line's very first byte, so an
    // indented one is taken as stray text. Later headers may be indented.
    const bool opens = inSection ? trimmed[0] == '[' : line[0] == '[';
    if (opens) {
      const size_t close = trimmed.find(']');
      // For "[Sales]" close is 6, so five characters from offset 1 are taken. Without a closing
      // bracket the name is the rest of the line.
      current = trim(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = true;
      // Duplicate keys are looked for within one section only, so a repeated section starts afresh
      // and its keys are not compared with those of the first.
      keys.clear();
      wanted = section.empty() || strcasecmp(current.c_str(), section.c_str()) == 0;
      // Every section is recorded, wanted or not. emplace leaves an existing entry alone, so a
      // third occurrence still points to the first line.
      auto [first, isNew] = sections.emplace(lower(current), lineNumber);
      if (!isNew && wanted) {
        Finding& f = report->add(Severity::warning, "duplicate-section",
                                 std::string("[") + current + "] appears twice in the " + role +
                                     ": readers see only the first",
                                 "merge the two sections into the first and delete the second");
        f.evidence.push_back(at(path, first->second) + ": the section readers use");
        f.evidence.push_back(at(path, lineNumber) + ": ignored");
      }
      continue;
    }
    if (trimmed[0] == '#' || trimmed[0] == ';') continue;
    if (!inSection) {
      report->add(Severity::error, "text-before-first-section",
                  std::string("the ") + role + " has text before its first section: the installer cannot read it",
                  "delete the line or move it into a section")
          .evidence.push_back(at(path, lineNumber) + ": " + excerpt(line));
      inSection = true;  // said once
      wanted = false;
      continue;
    }
    if (!wanted) continue;
    const size_t equals = trimmed.find('=');
    // A line without '=' becomes a key with an empty value and still takes part in the duplicate
    // check.
    const std::string key = trim(trimmed.substr(0, equals));
    // Cut from the untrimmed line, so that blanks at the end survive for the check below. The '='
    // is searched again because indentation shifts its position.
    const std::string rawValue = equals == std::string::npos ? "" : line.substr(line.find('=') + 1);
    const std::string value = trim(rawValue);
    if (line.size() >= kReaderLineLimit) {
      Finding& f = report->add(Severity::error, "line-too-long",
                               "a line of [" + current + "] in the " + role + " has " + std::to_string(line.size()) +
                                   " bytes: the installer cuts it at 1,000 and makes an entry of the rest",
                               "shorten the value below 1,000 bytes; the next rewrite by the installer would keep "
                               "the bogus entry");
      f.evidence.push_back(at(path, lineNumber) + ": " + key + "=" + maskedValue(key, excerpt(value)));
    }
    if (isBlank(line[0])) indented.push_back(lineNumber);
    // A value of blanks alone is not reported. The test for a non-empty value also guarantees that
    // find_first_not_of below finds a character.
    if (!rawValue.empty() && isBlank(rawValue.back()) && !value.empty()) {
      Finding& f = report->add(Severity::warning, "trailing-blanks",
                               "the value of " + key + " in [" + current + "] ends with blanks, which readers trim",
                               "take the blanks out of the file (or out of the value where they are meant: they "
                               "cannot be stored)");
      const std::string asWritten = rawValue.substr(rawValue.find_first_not_of(" \t"));
      f.evidence.push_back(at(path, lineNumber) + ": '" + maskedValue(key, asWritten) + "' is read as '" +
                           maskedValue(key, value) + "'");
    }
    // Nothing is inserted when the key exists, so first is the entry readers use. "Database"
    // followed by "database" counts as a duplicate.
    auto [first, isNew] = keys.emplace(lower(key), Seen{lineNumber, key, value});
    if (!isNew) {
      Finding& f = report->add(Severity::warning, "duplicate-key",
                               key + " appears twice in [" + current + "] of the " + role + ": readers use the first",
                               "delete the entry that is not meant");
      f.evidence.push_back(at(path, first->second.line) + ": " + first->second.key + "=" +
                           maskedValue(key, first->second.value) + " (used)");
      f.evidence.push_back(at(path, lineNumber) + ": " + key + "=" + maskedValue(key, value) + " (ignored)");
    }
  }
  // The role text is compared exactly: a caller passing other wording for the system file gets no
  // indentation finding.
  if (!indented.empty() && std::strcmp(role, "system odbc.ini") == 0) {
    Finding& f = report->add(
        appended ? Severity::error : Severity::warning, "indented-entries",
        std::string("the ") + role + " has indented entries, which unixODBC drops from the file it reads second" +
            (appended ? " (now: a user odbc.ini exists)" : " (as soon as a user odbc.ini exists)"),
        fixable.empty() ? "run hyvsetup doctor --fix, or take the blanks off the start of those lines"
                        : "take the blanks off the start of those lines (" + fixable + ")");
    std::string lines;
    for (size_t n : indented) lines += (lines.empty() ? "" : ", ") + std::to_string(n);
    f.evidence.push_back(path + ": lines " + lines);
    if (fixable.empty()) f.fix = {FixKind::unindentEntries, path, "", ""};
  }
}

namespace {

// The process that holds a flock on the file (device, inode), from /proc/locks: "pid
// (command)", or "" when it cannot be known.
std::string lockHolder(const struct stat& file) {
  // The lines look like "1: FLOCK ADVISORY WRITE 1234 08:01:5678 0 EOF". The kernel lists a holder
  // before its waiters, so the first match is the holder.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, type, mode, access, pid, where;
    words >> number >> type;
    if (type == "->") words >> type;  // a waiter
    words >> mode >> access >> pid >> where;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    // Device numbers are hexadecimal and the inode decimal: "08:01:5678" gives 8, 1 and 5678.
    // Lines of other lock types are passed over.
    if (type != "FLOCK" || std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    // Bare major and minor are the local variables; followed by a parenthesis they are the macros
    // that split st_dev.
    if (inode != file.st_ino || major != major(file.st_dev) || minor != minor(file.st_dev)) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string command;
    std::getline(comm, command);
    // The process may have ended, or its name may be unreadable; the pid is then given alone.
    return "process " + pid + (command.empty() ? "" : " (" + command + ")");
  }
  return "";
}

std::string ownerName(uid_t uid) {
  const struct passwd* entry = getpwuid(uid);
  return entry ? entry->pw_name : "uid " + std::to_string(uid);
}

}  // namespace

void checkProfileLock(const std::string& path, const char* role, DoctorReport* report) {
  char real[PATH_MAX];
  // Symbolic links are resolved first, so the lock examined lies beside the real file, not beside
  // a link to it.
  if (!realpath(path.c_str(), real)) return;
  const std::string lockPath = std::string(real) + ".lock";
  struct stat info;
  // lstat does not follow a link, so a symbolic link in place of the lock file is seen as such and
  // reported below.
  if (lstat(lockPath.c_str(), &info) != 0) return;  // no lock file yet: the first write makes it
  if (!S_ISREG(info.st_mode)) {
    report->add(Severity::error, "lock-file-unusable",
                std::string("the lock file of the ") + role + " is not a regular file: writes of hyvsetup fail",
                "remove " + lockPath + " (the next write makes a new one)")
        .evidence.push_back(lockPath + (S_ISLNK(info.st_mode) ? ": a symbolic link" : ": not a file"));
    return;
  }
  // Without O_CREAT the check never creates a lock file. O_NOFOLLOW and O_NONBLOCK cover a path
  // replaced since lstat: a link is refused and a FIFO cannot block the open.
  const int fd = open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (::access(real, W_OK) != 0) return;  // this user cannot write the file anyway
    Finding& f = report->add(Severity::error, "lock-file-stale",
                             std::string("the lock file of the ") + role +
                                 " was left by another user and cannot be opened by you: every write of "
                                 "hyvsetup to the file fails",
                             "have " + ownerName(info.st_uid) + " or root remove " + lockPath +
                                 " (nobody holds a lock by the file's presence alone)");
    char when[64] = "";
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&info.st_mtime));
    f.evidence.push_back(lockPath + ": owned by " + ownerName(info.st_uid) + ", last used " + when + ": " +
                         std::strerror(errno));
    return;
  }
  // The attempt does not wait. Only EWOULDBLOCK means that someone else holds the lock; other
  // failures give no finding. On success this process holds the lock until the close below.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    struct stat opened;
    // The open descriptor is queried again, so the device and inode looked up are those of the
    // file whose lock was tried, even if the path has changed since.
    const std::string holder = fstat(fd, &opened) == 0 ? lockHolder(opened) : "";
    Finding& f = report->add(Severity::warning, "lock-held",
                             std::string("the ") + role + " is locked by a writer right now" +
                                 (holder.empty() ? "" : ": " + holder),
                             "wait for that program to finish; writes wait for the lock up to 10 s, then fail");
    f.evidence.push_back(lockPath + ": held" + (holder.empty() ? " (the holder cannot be seen from here)" : " by " + holder));
  }
  close(fd);  // also releases a lock taken just now
}
