// The connection test's helper process, spawned for real (build tree: beside the
// library), against unixODBC's driver manager and the SQLite ODBC driver: the calls and
// the diagnostics through the helper are those of the same calls in this process.
#include "driver/test_connect_helper.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "odbc_sandbox.h"

namespace {

constexpr const char* kHelper = HYV_LIB_DIR "/hyvsetup-connect";

struct Outcome {
  SQLRETURN connect = SQL_ERROR;
  std::vector<std::string> diagnostics;  // "STATE native message"
};

// The connection test's sequence on one table.
Outcome connectOnce(const DriverManagerApi& dm, const std::string& connection) {
  Outcome outcome;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_ERROR) return outcome;
  dm.SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
  dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string text = connection;
  outcome.connect = dm.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT);
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = "";
    SQLINTEGER native = 0;
    SQLCHAR message[256] = "";
    SQLSMALLINT length = 0;
    SQLRETURN rc = dm.SQLGetDiagRec(SQL_HANDLE_DBC, dbc, record, state, &native, message, sizeof(message), &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    outcome.diagnostics.push_back(std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native) + " " +
                                  reinterpret_cast<char*>(message));
  }
  if (outcome.connect == SQL_SUCCESS || outcome.connect == SQL_SUCCESS_WITH_INFO) dm.SQLDisconnect(dbc);
  dm.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  dm.SQLFreeHandle(SQL_HANDLE_ENV, env);
  return outcome;
}

TEST(TestConnectHelper, AnswersAsTheSameCallsInThisProcess) {
  hyvtest::OdbcSandbox sandbox;
  const std::string driver = std::string("DRIVER=") + hyvtest::OdbcSandbox::driverName() + ";";
  const std::string cases[] = {
      driver + "Database=" + sandbox.sampleDatabase() + ";",
      driver + "Database=/nonexistent/dir/x.db;",
      "DRIVER=No Such Driver;",
  };
  for (const std::string& connection : cases) {
    TestConnectHelper helper;
    std::string error;
    ASSERT_TRUE(helper.start(kHelper, "libodbc.so.2", &error)) << error;
    Outcome remote = connectOnce(helper.table(), connection);
    // The connection string (it may hold a password) never stands on the command line.
    EXPECT_EQ(hyvtest::readFile("/proc/" + std::to_string(helper.pid()) + "/cmdline"), std::string(kHelper) + '\0');
    Outcome local = connectOnce(driverManagerBound(), connection);
    EXPECT_EQ(remote.connect, local.connect) << connection;
    // The sample database is reached, the others are not: the two sides agree on a
    // real outcome, not on a shared failure.
    EXPECT_EQ(SQL_SUCCEEDED(remote.connect), &connection == &cases[0]) << connection;
    EXPECT_EQ(remote.diagnostics, local.diagnostics) << connection;
  }
}

TEST(TestConnectHelper, ADriverManagerThatCannotBeLoadedIsNamed) {
  TestConnectHelper helper;
  std::string error;
  EXPECT_FALSE(helper.start(kHelper, "/nonexistent/libodbc.so.2", &error));
  EXPECT_EQ(error.rfind("The ODBC driver manager could not be loaded: ", 0), 0u) << error;
  EXPECT_NE(error.find("/nonexistent/libodbc.so.2"), std::string::npos) << error;
}

TEST(TestConnectHelper, AProgramThatCannotBeStartedIsNamed) {
  TestConnectHelper helper;
  std::string error;
  EXPECT_FALSE(helper.start("/nonexistent/hyvsetup-connect", "libodbc.so.2", &error));
  EXPECT_NE(error.find("/nonexistent/hyvsetup-connect"), std::string::npos) << error;
}

// A helper that ends in the middle of a test: every further call fails, and the
// diagnostics say so once instead of showing nothing.
TEST(TestConnectHelper, AHelperThatEndsIsReportedOnce) {
  TestConnectHelper helper;
  std::string error;
  ASSERT_TRUE(helper.start(kHelper, "libodbc.so.2", &error)) << error;
  const DriverManagerApi& dm = helper.table();
  SQLHENV env = SQL_NULL_HENV;
  ASSERT_NE(dm.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_ERROR);
  ASSERT_GT(helper.pid(), 0);
  ASSERT_EQ(kill(helper.pid(), SIGKILL), 0);
  // Until the helper has ended (WNOWAIT leaves reaping it to the helper object).
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(helper.pid()), &ended, WEXITED | WNOWAIT), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  EXPECT_EQ(dm.SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_ERROR);
  SQLCHAR message[256] = "";
  SQLSMALLINT length = 0;
  EXPECT_EQ(dm.SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, nullptr, nullptr, message, sizeof(message), &length),
            SQL_SUCCESS);
  EXPECT_NE(std::string(reinterpret_cast<char*>(message)).find("helper program ended"), std::string::npos);
  EXPECT_EQ(dm.SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, nullptr, nullptr, message, sizeof(message), &length),
            SQL_NO_DATA);
}

}  // namespace
