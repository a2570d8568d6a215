/* A C client's configure through the installer, as any ODBC program makes it:
 *
 *   c_client_configure DSN KEY=VALUE
 *
 * calls SQLConfigDataSource(NULL, ODBC_CONFIG_DSN, "HYV ODBC Driver", "DSN=...\0KEY=VALUE\0")
 * with the configuration mode of the environment (ODBCINI / ODBCSYSINI). Exit 0 on success;
 * the installer's error is printed otherwise. */
#include <odbcinst.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: c_client_configure DSN KEY=VALUE\n", stderr);
    return 2;
  }
  char attributes[1024];
  int n = snprintf(attributes, sizeof attributes - 2, "DSN=%s%c%s", argv[1], '\0', argv[2]);
  if (n < 0 || (size_t)n >= sizeof attributes - 2) return 2;
  attributes[n + 1] = '\0';
  if (SQLConfigDataSource(NULL, ODBC_CONFIG_DSN, "HYV ODBC Driver", attributes)) return 0;
  DWORD code = 0;
  char message[512] = "";
  WORD length = 0;
  SQLInstallerError(1, &code, message, sizeof message - 1, &length);
  fprintf(stderr, "c_client_configure: %s\n", message);
  return 1;
}
