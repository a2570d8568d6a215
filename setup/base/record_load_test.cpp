// The exported load that writes nothing (hyvsetup/record_load.h), against the real
// installer with a private profile: the same values as ConfigDSN's own load, the
// caller's copy of the section instead of the file, no lock, nothing written.
#include "hyvsetup/record_load.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "hyvsetup/connection_string.h"
#include "hyvsetup/dsn_info.h"
#include "hyvsetup/test_connect.h"
#include "kqutl16/profile_store.h"
#include "kqutl16/ram.h"
#include "odbc_sandbox.h"
#include "winui/windows.h"

namespace {

using hyvtest::OdbcSandbox;

// A section with a value the request overrides, one it keeps, an empty entry (read as
// the default), another spelling of a key, and a value too long for the row's buffer.
const std::string kSection = "[Reports]\nDriver=HYV ODBC Driver\nQueryBlockSize=16\nTcpPort=7000\nDescription=\n"
                             "ipaddress=db1.example.com\nCollection=" + std::string(300, 'c') + "\nCustom=1\n";

int rowOf(const char* keyword) {
  for (uint16_t i = 0; i < setupInfoCount; ++i)
    if (std::string(setupInfoTable[i].keyword) == keyword) return i;
  return -1;
}

std::string text(const char* value) { return value ? value : "(null)"; }

// ConfigDSN's own load of the same request: the record as a request that opens the
// sheet loads it (the desktop window: loaded, not written, no sheet).
struct ConfigLoad {
  DSNInfoStruct record;
  bool ok;
  explicit ConfigLoad(uint16_t request, const std::string& list)
      : record(GetDesktopWindow(), request, "HYV ODBC Driver", list.data(), setupInfoTable, setupInfoCount) {
    uint16_t show = 0;
    ok = record.config(&show) != 0 && show == 1;
  }
};

TEST(RecordLoad, GivesEveryRowTheValueConfigDsnLoadsAndWritesNothing) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), kSection);
  const struct {
    uint16_t request;
    std::vector<std::string> elements;
  } cases[] = {
      {2, {"DSN=Reports"}},
      {2, {"DSN=reports", "QBS=4", "SRVR=db2", "TcpPort=7100"}},
      {1, {"DSN=Reports", "DESC=Monthly"}},
      {2, {"DSN=Missing", "QBS=8"}},
      {1, {"DSN=", "QBS=8"}},
  };
  for (const auto& c : cases) {
    const std::string list = hyvtest::attributeList(c.elements);
    SCOPED_TRACE(c.elements.front());
    ConfigLoad expected(c.request, list);
    ASSERT_TRUE(expected.ok);
    HyvLoadedDataSource loaded{};
    ASSERT_EQ(hyvLoadDataSource(c.request, list.data(), nullptr, 0, &loaded), hyvLoadDone);
    ASSERT_EQ(loaded.rowCount, setupInfoCount);
    EXPECT_STREQ(loaded.name, expected.record.givenDsn);
    for (uint16_t i = 0; i < loaded.rowCount; ++i) {
      EXPECT_EQ(text(loaded.values[i]), text(expected.record.values[i])) << setupInfoTable[i].keyword;
      EXPECT_EQ(text(loaded.storedValues[i]), text(expected.record.storedValues[i])) << setupInfoTable[i].keyword;
    }
    hyvReleaseLoadedDataSource(&loaded);
  }
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), kSection);
}

TEST(RecordLoad, TellsGivenRowsStoredRowsAndDefaults) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), kSection);
  const std::string list = hyvtest::attributeList({"DSN=Reports", "QBS=4"});
  HyvLoadedDataSource loaded{};
  ASSERT_EQ(hyvLoadDataSource(2, list.data(), nullptr, 0, &loaded), hyvLoadDone);
  const struct {
    const char* keyword;
    const char* value;
    const char* stored;  // null: not stored
    int given;
  } rows[] = {
      {"QueryBlockSize", "4", nullptr, 1},  // the list wins over the file
      {"TcpPort", "7000", "7000", 0},
      {"Description", "", "", 0},            // an empty entry reads as the default
      {"IpAddress", "db1.example.com", "db1.example.com", 0},  // keys in any case
      {"Protocol", "TCP/IP", nullptr, 0},     // not in the file: the default
  };
  for (const auto& row : rows) {
    const int i = rowOf(row.keyword);
    ASSERT_GE(i, 0) << row.keyword;
    EXPECT_STREQ(loaded.values[i], row.value) << row.keyword;
    EXPECT_EQ(text(loaded.storedValues[i]), text(row.stored)) << row.keyword;
    EXPECT_EQ(loaded.given[i], row.given) << row.keyword;
  }
  // A value longer than a row reads is cut to 255 bytes, as ConfigDSN reads it.
  EXPECT_EQ(std::string(loaded.values[rowOf("Collection")]), std::string(255, 'c'));
  hyvReleaseLoadedDataSource(&loaded);
  EXPECT_EQ(loaded.values, nullptr);
}

TEST(RecordLoad, ReadsTheCallersSectionInsteadOfTheFile) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), kSection);
  const HyvStoredEntry entries[] = {{"TCPPORT", "6000"}, {"TcpPort", "6001"}, {"Custom", "2"}};
  const std::string list = hyvtest::attributeList({"DSN=Reports"});
  HyvLoadedDataSource loaded{};
  ASSERT_EQ(hyvLoadDataSource(2, list.data(), entries, 3, &loaded), hyvLoadDone);
  EXPECT_STREQ(loaded.values[rowOf("TcpPort")], "6000");  // the first of repeated keys
  EXPECT_STREQ(loaded.storedValues[rowOf("TcpPort")], "6000");
  EXPECT_STREQ(loaded.values[rowOf("QueryBlockSize")], "8");  // the file's 16 is not read
  EXPECT_EQ(loaded.storedValues[rowOf("QueryBlockSize")], nullptr);
  hyvReleaseLoadedDataSource(&loaded);
}

// A reader needs neither the lock nor write access: another program's held lock does
// not hold it up, and a file the user may only read loads.
TEST(RecordLoad, NeedsNeitherTheLockNorWriteAccess) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), kSection);
  char real[PATH_MAX];
  ASSERT_NE(realpath(sandbox.userIni().c_str(), real), nullptr);
  const int holder = open((std::string(real) + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  profileStoreSetLockWait(0);  // a load that waited for the lock would fail at once
  ASSERT_EQ(chmod(sandbox.userIni().c_str(), 0444), 0);
  const std::string list = hyvtest::attributeList({"DSN=Reports"});
  HyvLoadedDataSource loaded{};
  EXPECT_EQ(hyvLoadDataSource(2, list.data(), nullptr, 0, &loaded), hyvLoadDone);
  if (loaded.values) {
    EXPECT_STREQ(loaded.values[rowOf("TcpPort")], "7000");
  }
  hyvReleaseLoadedDataSource(&loaded);
  profileStoreSetLockWait(-1);
  close(holder);
  chmod(sandbox.userIni().c_str(), 0644);
  EXPECT_EQ(hyvtest::readFile(sandbox.userIni()), kSection);
}

TEST(RecordLoad, RefusesWhatItCannotLoad) {
  const std::string list = hyvtest::attributeList({"DSN=Reports"});
  HyvLoadedDataSource loaded{};
  EXPECT_EQ(hyvLoadDataSource(3, list.data(), nullptr, 0, &loaded), hyvLoadInvalidArgument);  // a remove
  EXPECT_EQ(hyvLoadDataSource(0, list.data(), nullptr, 0, &loaded), hyvLoadInvalidArgument);
  EXPECT_EQ(hyvLoadDataSource(2, nullptr, nullptr, 0, &loaded), hyvLoadInvalidArgument);
  EXPECT_EQ(hyvLoadDataSource(2, list.data(), nullptr, 1, &loaded), hyvLoadInvalidArgument);
  EXPECT_EQ(hyvLoadDataSource(2, list.data(), nullptr, 0, nullptr), hyvLoadInvalidArgument);
  EXPECT_EQ(loaded.values, nullptr);
  hyvReleaseLoadedDataSource(nullptr);
}

// Each allocation of a load fails in turn until the load succeeds: a failed load
// reports it, hands over nothing and leaks nothing.
TEST(RecordLoad, SurvivesEachFailedAllocation) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), kSection);
  const std::string list = hyvtest::attributeList({"DSN=Reports", "QBS=4"});
  const long live = ramLiveBlocks();
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 1000) << "the load never succeeded";
    HyvLoadedDataSource loaded{};
    ramFailNth(n);
    const int32_t result = hyvLoadDataSource(2, list.data(), nullptr, 0, &loaded);
    const bool failedOnce = ramFailureHappened();
    ramFailNth(0);
    if (result == hyvLoadDone) {
      EXPECT_STREQ(loaded.values[rowOf("TcpPort")], "7000");
      hyvReleaseLoadedDataSource(&loaded);
      EXPECT_EQ(ramLiveBlocks(), live);
      if (!failedOnce) break;
      continue;
    }
    EXPECT_EQ(result, hyvLoadOutOfMemory) << n;
    EXPECT_EQ(loaded.values, nullptr) << n;
    EXPECT_EQ(ramLiveBlocks(), live) << n;
  }
}

TEST(RecordLoad, BuildsTheConnectionStringOfTestConnect) {
  OdbcSandbox sandbox;
  hyvtest::writeFile(sandbox.userIni(), kSection);
  const std::string list = hyvtest::attributeList({"DSN=Reports", "DESC=a;b", "SRVR=db2"});
  HyvLoadedDataSource loaded{};
  ASSERT_EQ(hyvLoadDataSource(2, list.data(), nullptr, 0, &loaded), hyvLoadDone);
  ConfigLoad expected(2, list);
  ASSERT_TRUE(expected.ok);
  TestConnect sheet(&expected.record);
  ASSERT_EQ(sheet.buildAttrStr(), 0u);
  char* built = nullptr;
  ASSERT_EQ(hyvConnectionString("HYV ODBC Driver", &loaded, &built), 0);
  const std::string got = built;
  ramFree(built);
  EXPECT_EQ(got, sheet.connectString);
  EXPECT_EQ(got.rfind("DRIVER=HYV ODBC Driver;Description={a;b};ServerName=db2;", 0), 0u) << got;
  EXPECT_EQ(hyvConnectionString(nullptr, &loaded, &built), 1);
  EXPECT_EQ(built, nullptr);
  hyvReleaseLoadedDataSource(&loaded);
}

}  // namespace
