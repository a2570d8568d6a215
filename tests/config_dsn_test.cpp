// ConfigDSN through the real unixODBC installer: SQLConfigDataSource loads the setup
// library from the test odbcinst.ini, and the tests read odbc.ini back.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "installer_support.h"
#include "kqutl16/profile_store.h"
#include "os/code_page_override.h"
#include "winui/windows.h"

namespace {

using hyvtest::configDataSource;
using hyvtest::entry;
using hyvtest::installerErrors;
using hyvtest::OdbcSandbox;


TEST(ConfigDsn, SilentAddWritesEveryRowWithItsDefault) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=sales", "DESC=Sales data"}));
  auto ini = sandbox.user();
  const auto* section = ini.find("sales");
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->entries.size(), 33u);  // Driver and the 32 rows, in row order
  EXPECT_EQ(section->entries.front().first, "Driver");
  EXPECT_EQ(section->entries.front().second, OdbcSandbox::driverName());
  EXPECT_EQ(section->entries[1].first, "Description");
  EXPECT_EQ(section->entries.back().first, "Action");
  const std::pair<const char*, const char*> expected[] = {
      {"Description", "Sales data"}, {"Protocol", "TCP/IP"},     {"QueryBlockSize", "8"},
      {"GrantAuthid", "PUBLIC"},     {"IpAddress", "localhost"}, {"TcpPort", "5179"},
      {"ModeName", "IBMRDB"},        {"Collection", "VELDRAMONT00"}, {"Action", "REPLACE"},
      {"Location", ""},              {"GrantExecute", "1"},       {"Trace", "0"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(entry(sandbox, "sales", key), value) << key;
}

TEST(ConfigDsn, ValuePrecedence) {
  struct Case {
    std::vector<std::string> configure;  // elements of the configure request after DSN
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {{"ServerName=new"}, "ServerName", "new"},           // attribute over profile
      {{}, "ServerName", "old"},                           // profile over default
      {{}, "TcpPort", "6000"},                             // profile over default
      {{}, "Location", ""},                                // empty in profile: the default
      {{}, "QueryBlockSize", "8"},                         // missing in profile: the default
      {{"ServerName=long", "SRVR=short"}, "ServerName", "long"},  // long over short
      {{"SRVR=short", "ServerName=long"}, "ServerName", "long"},
      {{"SRVR=short"}, "ServerName", "short"},
      {{"UID="}, "LogonID", ""},                           // present and empty wins
      {{"uid=Mixed"}, "LogonID", "Mixed"},                 // keywords ignore case
      {{"PORT=1", "PORT=2"}, "TcpPort", "1"},              // the first of repeated keywords
      {{"DESC"}, "Description", "<kept>"},                 // an element without '=' is ignored
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=p", "SRVR=old", "UID=bob", "PORT=6000",
                                                "DESC=<kept>", "QBS=", "LOC="}));
    // The add wrote QueryBlockSize and Location empty; drop QueryBlockSize entirely.
    ASSERT_TRUE(SQLWritePrivateProfileString("p", "QueryBlockSize", nullptr, "ODBC.INI"));
    std::vector<std::string> elements = {"DSN=p"};
    elements.insert(elements.end(), c.configure.begin(), c.configure.end());
    ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, elements));
    EXPECT_EQ(entry(sandbox, "p", c.key), c.expected) << c.key;
  }
}

TEST(ConfigDsn, TheParenthesisedSecondElementIsDroppedForConfigureAndRemoveOnly) {
  OdbcSandbox sandbox;
  // For an add the element stays in the list (an element without '=' is ignored).
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=q", "(old)", "DESC=d1"}));
  EXPECT_EQ(entry(sandbox, "q", "Description"), "d1");
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=q", "(old)", "DESC=d2"}));
  EXPECT_EQ(entry(sandbox, "q", "Description"), "d2");
  ASSERT_TRUE(configDataSource(ODBC_REMOVE_DSN, {"DSN=q", "(q)"}));
  EXPECT_EQ(sandbox.user().find("q"), nullptr);
}

TEST(ConfigDsn, OnlyTheFirst2048BytesOfTheListAreParsed) {
  struct Case {
    size_t filler;
    const char* expected;
  };
  // "DSN=big" (8 bytes with its NUL), a filler element "F=xxx" of filler bytes with its
  // NUL, then "DESC=late".
  const Case cases[] = {{2000, "late"}, {2048, ""}};
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    std::string filler = "F=" + std::string(c.filler - 3, 'x');
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=big", filler, "DESC=late"}));
    EXPECT_EQ(entry(sandbox, "big", "Description"), c.expected) << c.filler;
  }
}

TEST(ConfigDsn, NumericValuesAreCutBeforeADash) {
  struct Case {
    OsCodePage codePage;
    const char* keyword;
    const char* key;
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {osCodePageUtf8, "QBS", "QueryBlockSize", "15 - fifteen", "15"},
      {osCodePageUtf8, "QBS", "QueryBlockSize", "32-bit", "32"},
      {osCodePageUtf8, "QBS", "QueryBlockSize", "64", "64"},
      // not cut, and then no number of the row's range: refused, nothing written
      {osCodePageUtf8, "QBS", "QueryBlockSize", "-1", ""},
      {osCodePageUtf8, "QBS", "QueryBlockSize", "1 2-3", ""},
      {osCodePageShiftJis, "QBS", "QueryBlockSize", "15\x81-", ""},
      {osCodePageUtf8, "DP", "DecimalPrecision", "31 - thirty-one", "31"},  // a list
      {osCodePageUtf8, "TR", "Trace", "1-on", "1"},                         // a check box
      // free text is written as given
      {osCodePageUtf8, "DB", "Database", "2024-sales.db", "2024-sales.db"},
      {osCodePageUtf8, "SRVR", "ServerName", "10-0-0-5.db.internal", "10-0-0-5.db.internal"},
      {osCodePageUtf8, "DESC", "Description", "15 - fifteen", "15 - fifteen"},
      {osCodePageUtf8, "IP", "IpAddress", "10-1.example", "10-1.example"},
      {osCodePageUtf8, "UID", "LogonID", "7-x", "7-x"},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    osSetSystemCodePage(c.codePage);
    const bool done = configDataSource(ODBC_ADD_DSN, {"DSN=n", std::string(c.keyword) + "=" + c.value});
    osSetSystemCodePage(osCodePageUtf8);
    EXPECT_EQ(done, !c.written.empty()) << c.value;
    if (c.written.empty()) EXPECT_EQ(sandbox.user().find("n"), nullptr) << c.value;
    else EXPECT_EQ(entry(sandbox, "n", c.key), c.written) << c.value;
  }
}

// Requests refused before the profile is touched: the installer's own sections cannot
// be data sources, and a request needs a driver description.
TEST(ConfigDsn, ReservedNamesAndAMissingDriverAreRefusedBeforeAnythingIsTouched) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=existing", "DESC=before"}));
  std::string text = hyvtest::readFile(sandbox.userIni());
  text += "[ODBC]\nTrace=No\n\n[ODBC Data Sources]\nexisting=HYV ODBC Driver\n\n[Default]\nDriver=x\n";
  hyvtest::writeFile(sandbox.userIni(), text);
  struct Case {
    WORD request;
    const char* driver;
    const char* name;
    DWORD code;
  };
  const Case cases[] = {
      {ODBC_ADD_DSN, OdbcSandbox::driverName(), "ODBC", ODBC_ERROR_INVALID_DSN},
      {ODBC_CONFIG_DSN, OdbcSandbox::driverName(), "odbc data sources", ODBC_ERROR_INVALID_DSN},
      {ODBC_REMOVE_DSN, OdbcSandbox::driverName(), "ODBC Drivers", ODBC_ERROR_INVALID_DSN},
      {ODBC_ADD_DSN, OdbcSandbox::driverName(), "ODBC TRANSLATORS", ODBC_ERROR_INVALID_DSN},
      {ODBC_REMOVE_DSN, OdbcSandbox::driverName(), "default", ODBC_ERROR_INVALID_DSN},
      {ODBC_CONFIG_DSN, "", "existing", ODBC_ERROR_INVALID_NAME},
      {ODBC_CONFIG_DSN, nullptr, "existing", ODBC_ERROR_INVALID_NAME},
      {ODBC_ADD_DSN, "", "existing", ODBC_ERROR_INVALID_NAME},
  };
  // The installer refuses an empty driver itself, so ConfigDSN is called directly.
  void* library = dlopen(HYV_SETUP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  auto configDsn = reinterpret_cast<BOOL (*)(HWND, WORD, LPCSTR, LPCSTR)>(dlsym(library, "ConfigDSN"));
  for (const auto& c : cases) {
    std::string list = hyvtest::attributeList({std::string("DSN=") + c.name, "DESC=changed"});
    SQLValidDSN("x");  // clears the installer's error list, as SQLConfigDataSource would
    EXPECT_FALSE(configDsn(nullptr, c.request, c.driver, list.data())) << c.name;
    auto errors = installerErrors();
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0].code, c.code) << errors[0].message;
    EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), text) << c.name;
  }
  dlclose(library);
}

TEST(ConfigDsn, RemoveIsSilentAlsoWithAWindow) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=gone"}));
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=stays"}));
  // unixODBC's own administrator passes (HWND)1: not a window of ours, and a remove
  // never shows one anyway.
  ASSERT_TRUE(configDataSource(ODBC_REMOVE_DSN, {"DSN=gone"}, reinterpret_cast<HWND>(1)));
  auto ini = sandbox.user();
  EXPECT_EQ(ini.find("gone"), nullptr);
  EXPECT_NE(ini.find("stays"), nullptr);
}

TEST(ConfigDsn, SystemDataSourcesGoToTheSystemFile) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_SYS_DSN, {"DSN=sys1"}));
  EXPECT_NE(hyvtest::readIniFile(sandbox.systemIni()).find("sys1"), nullptr);
  EXPECT_EQ(sandbox.user().find("sys1"), nullptr);
  ASSERT_TRUE(configDataSource(ODBC_REMOVE_SYS_DSN, {"DSN=sys1"}));
  EXPECT_EQ(hyvtest::readIniFile(sandbox.systemIni()).find("sys1"), nullptr);
}

// Requests that must be refused with nothing written and an installer error that says why.
TEST(ConfigDsn, UnsafeRequestsAreRefusedAndWriteNothing) {
  struct Case {
    WORD request;
    std::vector<std::string> elements;
    DWORD code;
    const char* mentions;
  };
  const Case cases[] = {
      {ODBC_ADD_DSN, {"DSN=inj", "DESC=a\n[evil]\nDriver=/tmp/evil.so"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "Description"},
      {ODBC_ADD_DSN, {"DSN=inj", "SRVR=a\rb"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "ServerName"},
      {ODBC_ADD_DSN, {"DSN=inj", "DESC=" + std::string(256, 'x')}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "Description"},
      {ODBC_ADD_DSN, {"DSN=a\nb"}, ODBC_ERROR_INVALID_DSN, "name"},
      {ODBC_ADD_DSN, {"DSN= lead"}, ODBC_ERROR_INVALID_DSN, "name"},
      {ODBC_ADD_DSN, {"DSN=trail "}, ODBC_ERROR_INVALID_DSN, "name"},
      {ODBC_ADD_DSN, {"DSN=   "}, ODBC_ERROR_INVALID_DSN, "name"},
      {ODBC_ADD_DSN, {"DSN=tab\there"}, ODBC_ERROR_INVALID_DSN, "name"},
      {ODBC_ADD_DSN, {"DSN=br[ack]et"}, ODBC_ERROR_INVALID_DSN, "name"},
      {ODBC_ADD_DSN, {"DESC=no name"}, ODBC_ERROR_INVALID_DSN, "name"},
      // The message states every rule, the length limit included.
      {ODBC_ADD_DSN, {"DSN=" + std::string(33, 'n')}, ODBC_ERROR_INVALID_DSN, "1 to 32 bytes"},
      {ODBC_ADD_DSN, {"DSN=back\\slash"}, ODBC_ERROR_INVALID_DSN, "( ) ? * = ! @ , ; \\"},
      {ODBC_REMOVE_DEFAULT_DSN, {"DSN=existing"}, ODBC_ERROR_INVALID_REQUEST_TYPE, "request"},
      // A value the sheet and the tool refuse is refused here too, naming what is allowed.
      {ODBC_ADD_DSN, {"DSN=inj", "PORT=99999"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "TcpPort: '99999' is not a number from 1 to 65535"},
      {ODBC_CONFIG_DSN, {"DSN=existing", "QBS=500"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "QueryBlockSize: '500' is not a number from 1 to 64"},
      {ODBC_CONFIG_DSN, {"DSN=existing", "PROT=CARRIER-PIGEON"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "Protocol: 'CARRIER-PIGEON' is not one of TCP/IP"},
      {ODBC_ADD_DSN, {"DSN=inj", "DP=77"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "DecimalPrecision: '77' is not one of 15, 31"},
      {ODBC_ADD_DSN, {"DSN=inj", "TR=yes"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "Trace: 'yes' is neither 0 nor 1"},
      {ODBC_ADD_DSN, {"DSN=inj", "PORT=80", "DS=0"}, ODBC_ERROR_INVALID_KEYWORD_VALUE, "DynamicSections"},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=existing", "DESC=before"}));
    std::string before = hyvtest::readFile(sandbox.userIni());
    EXPECT_FALSE(configDataSource(c.request, c.elements)) << c.elements[0];
    auto errors = installerErrors();
    ASSERT_FALSE(errors.empty()) << c.elements[0];
    EXPECT_EQ(errors[0].code, c.code) << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.mentions), std::string::npos) << errors[0].message;
    EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), before) << c.elements[0];
  }
}

// A silent configure writes only in the file of its own scope: a name that only the other
// scope holds is refused, naming it (a copy with default values would hide it); a name in
// neither file is added.
TEST(ConfigDsn, ASilentConfigureNeverShadowsTheOtherScope) {
  struct Case {
    WORD addedAs;      // 0: the name is in neither file
    WORD configure;
    bool done;
    const char* wrote;  // the file that holds the name afterwards with Description "new"
  };
  const Case cases[] = {
      {ODBC_ADD_SYS_DSN, ODBC_CONFIG_DSN, false, nullptr},
      {ODBC_ADD_DSN, ODBC_CONFIG_SYS_DSN, false, nullptr},
      {ODBC_ADD_SYS_DSN, ODBC_CONFIG_SYS_DSN, true, "system"},
      {ODBC_ADD_DSN, ODBC_CONFIG_DSN, true, "user"},
      {0, ODBC_CONFIG_DSN, true, "user"},
  };
  for (const auto& c : cases) {
    OdbcSandbox sandbox;
    if (c.addedAs) {
      ASSERT_TRUE(configDataSource(c.addedAs, {"DSN=only", "DESC=old"}));
    }
    const std::string userBefore = hyvtest::readFile(sandbox.userIni());
    const std::string systemBefore = hyvtest::readFile(sandbox.systemIni());
    EXPECT_EQ(configDataSource(c.configure, {"DSN=only", "DESC=new"}), c.done) << c.configure;
    if (!c.done) {
      auto errors = installerErrors();
      ASSERT_FALSE(errors.empty());
      EXPECT_NE(errors[0].message.find("'only'"), std::string::npos) << errors[0].message;
      EXPECT_NE(errors[0].message.find(c.configure == ODBC_CONFIG_DSN ? "only among the system data sources"
                                                                      : "only among the user data sources"),
                std::string::npos)
          << errors[0].message;
      EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), userBefore);
      EXPECT_EQ(hyvtest::readFile(sandbox.systemIni()), systemBefore);
    } else {
      const bool inSystem = std::string(c.wrote) == "system";
      EXPECT_EQ(entry(inSystem ? sandbox.systemIni() : sandbox.userIni(), "only", "Description"), "new");
      EXPECT_EQ(hyvtest::readIniFile(inSystem ? sandbox.userIni() : sandbox.systemIni()).find("only"), nullptr);
    }
  }
}

// unixODBC caches what this process read; after a request the calling program must
// read what was committed.
TEST(ConfigDsn, TheCallingProcessReadsTheCommittedValues) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=seen", "SRVR=before"}));
  char value[64] = "";
  SQLGetPrivateProfileString("seen", "ServerName", "", value, sizeof(value), "ODBC.INI");
  ASSERT_STREQ(value, "before");
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=seen", "SRVR=after"}));
  SQLGetPrivateProfileString("seen", "ServerName", "", value, sizeof(value), "ODBC.INI");
  EXPECT_STREQ(value, "after");
  ASSERT_TRUE(configDataSource(ODBC_REMOVE_DSN, {"DSN=seen"}));
  SQLGetPrivateProfileString("seen", "ServerName", "<gone>", value, sizeof(value), "ODBC.INI");
  EXPECT_STREQ(value, "<gone>");
}

TEST(ConfigDsn, ALongestValueRoundTrips) {
  OdbcSandbox sandbox;
  std::string longest(255, 'v');
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=lv", "DESC=" + longest}));
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=lv", "SRVR=s"}));  // loads it back
  EXPECT_EQ(entry(sandbox, "lv", "Description"), longest);
}

// A configure writes the rows it names; every other row keeps its entry byte for byte,
// also one longer than a row's value buffer, an empty one or one in another spelling.
TEST(ConfigDsn, RowsARequestDoesNotChangeKeepTheirStoredEntries) {
  OdbcSandbox sandbox;
  const std::string kept[] = {
      "Description=" + std::string(300, 'd'),
      "Database=/" + std::string(279, 'p'),
      "TcpPort=",
      "serverName = spaced  ",
      "QueryBlockSize=15 - fifteen",
  };
  std::string section = "[long]\nDriver=HYV ODBC Driver\n";
  for (const auto& line : kept) section += line + "\n";
  section += "LogonID=old\n";
  hyvtest::writeFile(sandbox.userIni(), section);
  profileStoreRefreshInstallerCache();
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=long", "UID=new"}));
  const std::string after = hyvtest::readFile(sandbox.userIni());
  for (const auto& line : kept) EXPECT_NE(after.find("\n" + line + "\n"), std::string::npos) << line;
  EXPECT_EQ(entry(sandbox, "long", "LogonID"), "new");
  EXPECT_EQ(entry(sandbox, "long", "Protocol"), "TCP/IP");  // a row the section lacked is added
  // A row named by the request is written as before, cut where it takes the cut.
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=long", "PORT=5180", "QBS=16 - sixteen"}));
  EXPECT_EQ(entry(sandbox, "long", "TcpPort"), "5180");
  EXPECT_EQ(entry(sandbox, "long", "QueryBlockSize"), "16");
  EXPECT_EQ(entry(sandbox, "long", "Description"), std::string(300, 'd'));
}

TEST(ConfigDsn, ConfigureKeepsEntriesTheTableDoesNotWrite) {
  OdbcSandbox sandbox;
  ASSERT_TRUE(configDataSource(ODBC_ADD_DSN, {"DSN=tr"}));
  const std::pair<const char*, const char*> extra[] = {
      {"TranslationName", "Upper case"},
      {"TranslationDll", "/usr/lib/upper.so"},
      {"TranslationOption", "7"},
      {"SomeOtherTool", "a=b;c"},
  };
  for (const auto& [k, v] : extra) ASSERT_TRUE(SQLWritePrivateProfileString("tr", k, v, "ODBC.INI"));
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=tr", "DESC=changed"}));
  EXPECT_EQ(entry(sandbox, "tr", "Description"), "changed");
  for (const auto& [k, v] : extra) EXPECT_EQ(entry(sandbox, "tr", k), v) << k;
}

// More key names than fit the installer's key list: every one stays where it stands.
TEST(ConfigDsn, ConfigureKeepsHundredsOfForeignEntries) {
  OdbcSandbox sandbox;
  std::string text = "[many]\nDriver=HYV ODBC Driver\n";
  for (int i = 0; i < 300; ++i) text += "ForeignSettingWithALongName" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  hyvtest::writeFile(sandbox.userIni(), text);
  ASSERT_TRUE(configDataSource(ODBC_CONFIG_DSN, {"DSN=many", "SRVR=s"}));
  std::string after = hyvtest::readFile(sandbox.userIni());
  EXPECT_EQ(after.compare(0, text.size(), text), 0);
  EXPECT_EQ(entry(sandbox, "many", "ServerName"), "s");
}

}  // namespace
