/* A driver that never answers a connect, as one does whose server accepts the connection
 * and then says nothing: it ignores the login timeout and blocks for ever. Just enough of
 * a driver for the driver manager to load it and call SQLDriverConnect. */
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static int handles[8];

EXPORT SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  (void)input;
  if (type < 0 || type >= 8) return SQL_ERROR;
  *output = &handles[type];
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  (void)type;
  (void)handle;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  (void)env, (void)attribute, (void)value, (void)length;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
  (void)dbc, (void)attribute, (void)value, (void)length;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                  SQLSMALLINT outMax, SQLSMALLINT* outLength, SQLUSMALLINT completion) {
  (void)dbc, (void)window, (void)in, (void)inLength, (void)out, (void)outMax, (void)outLength, (void)completion;
  for (;;) pause();
}
EXPORT SQLRETURN SQLDisconnect(SQLHDBC dbc) {
  (void)dbc;
  return SQL_SUCCESS;
}
EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                               SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT messageMax, SQLSMALLINT* length) {
  (void)type, (void)handle, (void)record, (void)state, (void)native, (void)message, (void)messageMax, (void)length;
  return SQL_NO_DATA;
}
