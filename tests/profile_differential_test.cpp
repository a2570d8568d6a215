// The profile store against the installer's own entry-by-entry writing: the same
// requests on the same files must leave the same profile as the installer reads it, and
// the store must leave every byte outside the target section as it was.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer_support.h"
#include "kqutl16/installer.h"
#include "kqutl16/profile_store.h"
#include "sheet_support.h"

namespace {

using hyvtest::OdbcSandbox;

// Everything the installer reads back: every section (in lower case), each of its keys
// (in lower case) with the value a lookup of that key returns.
using Profile = std::map<std::string, std::map<std::string, std::string>>;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> multiString(const char* buffer) {
  std::vector<std::string> items;
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) items.push_back(p);
  return items;
}

// Asks the installer itself, with the absolute path of a copy that no one reads again.
Profile readThroughInstaller(const std::string& path) {
  static std::vector<char> buffer(1 << 20);
  Profile profile;
  SQLGetPrivateProfileString(nullptr, nullptr, "", buffer.data(), static_cast<int>(buffer.size()), path.c_str());
  for (const std::string& section : multiString(buffer.data())) {
    auto& entries = profile[lower(section)];
    std::vector<char> keys(1 << 16);
    SQLGetPrivateProfileString(section.c_str(), nullptr, "", keys.data(), static_cast<int>(keys.size()), path.c_str());
    for (const std::string& key : multiString(keys.data())) {
      char value[1024] = "";
      SQLGetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof(value), path.c_str());
      entries.emplace(lower(key), value);
    }
  }
  return profile;
}

// The same for a file too large to ask the installer key by key (it parses the whole
// file on each call): the first section and the first key of each name win.
Profile readLarge(const std::string& path) {
  Profile profile;
  std::map<std::string, bool> seen;
  for (const auto& section : hyvtest::readIniFile(path).sections) {
    std::string name = lower(section.name);
    if (seen[name]) continue;
    seen[name] = true;
    auto& entries = profile[name];
    for (const auto& [key, value] : section.entries) entries.emplace(lower(key), value);
  }
  return profile;
}

// [start, end) of the first section of that name, as the installer finds it.
std::pair<size_t, size_t> sectionRange(const std::string& text, const std::string& name) {
  size_t start = std::string::npos;
  for (size_t pos = 0; pos < text.size();) {
    size_t eol = text.find('\n', pos);
    size_t next = eol == std::string::npos ? text.size() : eol + 1;
    std::string line = text.substr(pos, next - pos);
    size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '[' && (start != std::string::npos || first == 0)) {
      if (start != std::string::npos) return {start, pos};
      size_t close = line.find(']');
      std::string header = line.substr(first + 1, (close == std::string::npos ? line.size() : close) - first - 1);
      header.erase(0, header.find_first_not_of(" \t"));
      header.erase(header.find_last_not_of(" \t\r\n") + 1);
      if (strcasecmp(header.c_str(), name.c_str()) == 0) start = pos;
    }
    pos = next;
  }
  return {start, text.size()};
}

enum class Operation { add, configure, rename, remove };

void run(Operation operation) {
  switch (operation) {
    case Operation::add:
      ASSERT_TRUE(hyvtest::configDataSource(ODBC_ADD_DSN, {"DSN=added", "DESC=new one", "SRVR=h1"}));
      break;
    case Operation::configure:
      ASSERT_TRUE(hyvtest::configDataSource(ODBC_CONFIG_DSN, {"DSN=one", "SRVR=changed", "DB=2024-sales.db"}));
      break;
    case Operation::rename: {
      hyvtest::ScriptScope scope;
      scope.display.replace(401, "renamed").ok();
      ASSERT_TRUE(hyvtest::configDataSource(ODBC_CONFIG_DSN, {"DSN=one"}, GetDesktopWindow()));
      break;
    }
    case Operation::remove:
      ASSERT_TRUE(hyvtest::configDataSource(ODBC_REMOVE_DSN, {"DSN=two"}));
      break;
  }
}

// The file after the operation, done through the store or through the installer path.
std::string resultOf(const std::string& before, Operation operation, bool throughStore) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), before);
  profileStoreRefreshInstallerCache();  // the installer caches by file name, not by file
  if (throughStore) {
    run(operation);
  } else {
    hyvtest::InstallerPathScope scope;
    run(operation);
  }
  return hyvtest::readFile(sandbox.userIni());
}

std::string largeFile() {
  std::string text = "# ten thousand data sources\n[one]\nDriver=HYV ODBC Driver\nServerName=s1\n\n[two]\nK=v\n\n";
  for (int i = 0; i < 9998; ++i) text += "[ds" + std::to_string(i) + "]\nDriver=HYV ODBC Driver\n\n";
  return text;
}

TEST(ProfileDifferential, TheStoreLeavesWhatTheInstallerPathLeavesAndKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case corpus[] = {
      {"comments and blank lines",
       "# head\n\n[one]\nDriver=HYV ODBC Driver\n; note\nServerName = s1\nTranslationName=T\n\n# between\n[two]\n"
       "Description=d2\n\n; tail\n"},
      {"CRLF line ends", "[one]\r\nDescription = x\r\nForeign=f\r\n\r\n[two]\r\nK=v\r\n"},
      {"no final line end", "[one]\nDescription=x\n[two]\nK=v"},
      {"tabs and blanks around =", "[one]\n\tDescription \t=\t spaced \t\nServerName\t=\th\n  Other = o \n[ two ]\nK=v\n"},
      {"mixed case, duplicate keys and sections",
       "[ONE]\nDESCRIPTION=first\ndescription=second\nserverNAME=s\n[Two]\nk=v\nK=w\n[other]\nx=1\n[OTHER]\nx=2\n"},
      {"10,000 sections", largeFile()},
  };
  const std::pair<Operation, const char*> operations[] = {
      {Operation::add, nullptr}, {Operation::configure, "one"}, {Operation::rename, "one"}, {Operation::remove, "two"}};
  int n = 0;
  for (const Case& c : corpus) {
    bool large = c.text.size() > 100000;
    for (const auto& [operation, target] : operations) {
      SCOPED_TRACE(std::string(c.what) + ", operation " + std::to_string(static_cast<int>(operation)));
      std::string byStore = resultOf(c.text, operation, true);
      std::string byInstaller = resultOf(c.text, operation, false);
      OdbcSandbox scratch;
      std::string storePath = scratch.dir() + "/store" + std::to_string(n) + ".ini";
      std::string installerPath = scratch.dir() + "/installer" + std::to_string(n++) + ".ini";
      hyvtest::writeFile(storePath, byStore);
      hyvtest::writeFile(installerPath, byInstaller);
      Profile fromStore = large ? readLarge(storePath) : readThroughInstaller(storePath);
      Profile fromInstaller = large ? readLarge(installerPath) : readThroughInstaller(installerPath);
      EXPECT_EQ(fromStore, fromInstaller);
      EXPECT_FALSE(fromStore.empty());
      // The installer path really ran: it drops every comment of the file.
      if (c.text.rfind("# head", 0) == 0) {
        EXPECT_EQ(byInstaller.find("# between"), std::string::npos);
        EXPECT_NE(byStore.find("# between"), std::string::npos);
      }

      // Bytes outside the target section are the store's to keep.
      if (!target) {
        std::string kept = c.text.back() == '\n' ? c.text : c.text + "\n";
        EXPECT_EQ(byStore.compare(0, kept.size(), kept), 0);
      } else {
        auto [start, end] = sectionRange(c.text, target);
        ASSERT_NE(start, std::string::npos);
        EXPECT_EQ(byStore.substr(0, start), c.text.substr(0, start));
        std::string after = c.text.substr(end);
        ASSERT_GE(byStore.size(), after.size());
        EXPECT_EQ(byStore.substr(byStore.size() - after.size()), after);
        if (operation == Operation::remove) {
          EXPECT_EQ(byStore, c.text.substr(0, start) + after);
        }
      }
    }
  }
}

// With two sections of one name the installer reads the first; the installer path
// registers the data source anew at the end, behind the second one, which then
// shadows the configure. The store changes the first one where it stands.
TEST(ProfileDifferential, AConfigureOfADuplicatedSectionChangesTheOneReadersSee) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), "[one]\nServerName=first\n\n[ONE]\nServerName=second\n\n");
  profileStoreRefreshInstallerCache();
  ASSERT_TRUE(hyvtest::configDataSource(ODBC_CONFIG_DSN, {"DSN=one", "DESC=changed"}));
  char value[64] = "";
  SQLGetPrivateProfileString("one", "Description", "", value, sizeof(value), "ODBC.INI");
  EXPECT_STREQ(value, "changed");
  SQLGetPrivateProfileString("one", "ServerName", "", value, sizeof(value), "ODBC.INI");
  EXPECT_STREQ(value, "first");
  std::string text = hyvtest::readFile(sandbox.userIni());
  EXPECT_NE(text.find("\n[ONE]\nServerName=second\n\n"), std::string::npos) << text;
}

// A configure that leaves a row alone leaves its entry alone, also where the installer
// writes: a value longer than the 255 bytes a row reads keeps every byte, and an entry of
// another program keeps its place, on both paths.
TEST(ProfileDifferential, ARowTheRequestDoesNotChangeKeepsItsEntryOnBothPaths) {
  const std::string longValue(300, 'd');
  for (bool throughStore : {true, false}) {
    SCOPED_TRACE(throughStore ? "store" : "installer");
    OdbcSandbox sandbox;
    hyvtest::writeFile(sandbox.userIni(), "[one]\nDriver=HYV ODBC Driver\nDescription=" + longValue +
                                              "\nForeign=kept\nServerName=s1\n");
    profileStoreRefreshInstallerCache();
    std::optional<hyvtest::InstallerPathScope> scope;
    if (!throughStore) scope.emplace();
    ASSERT_TRUE(hyvtest::configDataSource(ODBC_CONFIG_DSN, {"DSN=one", "SRVR=changed"}));
    scope.reset();
    EXPECT_EQ(hyvtest::entry(sandbox, "one", "Description"), longValue);
    EXPECT_EQ(hyvtest::entry(sandbox, "one", "ServerName"), "changed");
    EXPECT_EQ(hyvtest::entry(sandbox, "one", "Foreign"), "kept");
  }
}

}  // namespace
