// A graphical host as the desktop tests need one: it configures a data source through
// the installer's SQLConfigDataSource and passes a window handle of its own (a pointer
// the dialog manager never made, as a GTK or Qt program passes its widget), then says
// what came back and that it is still alive.
//
//   foreign_host DRIVER DSN [KEY=VALUE ...]
// prints "done=1" or "done=0", one "error CODE: MESSAGE" line per installer error, then
// "alive". Exit status 0 when the request succeeded, 3 when it did not.
#include <odbcinst.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: foreign_host DRIVER DSN [KEY=VALUE ...]\n");
    return 2;
  }
  std::string attributes = std::string("DSN=") + argv[2];
  attributes.push_back('\0');
  for (int i = 3; i < argc; ++i) {
    attributes += argv[i];
    attributes.push_back('\0');
  }
  attributes.push_back('\0');
  struct {
    int notAWindowOfTheDialogManager = 42;
  } hostWindow;
  const BOOL done = SQLConfigDataSource(reinterpret_cast<HWND>(&hostWindow), ODBC_CONFIG_DSN, argv[1], attributes.c_str());
  std::printf("done=%d\n", done ? 1 : 0);
  for (WORD i = 1; i <= 8; ++i) {
    DWORD code = 0;
    char message[1024];
    WORD length = 0;
    if (SQLInstallerError(i, &code, message, sizeof message, &length) != SQL_SUCCESS) break;
    std::printf("error %lu: %s\n", static_cast<unsigned long>(code), message);
  }
  std::printf("alive\n");
  std::fflush(stdout);
  return done ? 0 : 3;
}
