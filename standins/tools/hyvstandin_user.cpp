// hyvstandin-user: keeps the users file of the stand-in server client.
//
//   hyvstandin-user --home DIR add USER      reads the password from standard input
//                                            (its first line; asked for without echo
//                                            when it is a terminal) and adds USER, or
//                                            gives an existing USER the new password
//   hyvstandin-user --home DIR remove USER
//
// The file is DIR/.hyvstandin/users; it holds a salted hash of each password, never the
// password. The password is never taken from the command line, where other users of
// the machine could see it. Exit status 0 on success, 1 on failure, 2 for a usage
// error.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "password_hash.h"
#include "users_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: hyvstandin-user --home DIR add USER     (password on standard input)\n"
               "       hyvstandin-user --home DIR remove USER\n");
  return 2;
}

// The first line of standard input without its line end; false when it is longer than
// a password may be.
bool readPassword(char* password, size_t size, size_t& length) {
  length = 0;
  int c;
  bool tooLong = false;
  while ((c = std::getchar()) != EOF && c != '\n') {
    if (length + 1 < size) {
      password[length++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  if (length > 0 && password[length - 1] == '\r') --length;
  password[length] = '\0';
  return !tooLong;
}

// Reads the password; on a terminal it asks on standard error and does not echo it.
bool askPassword(char* password, size_t size, size_t& length) {
  termios saved{};
  bool terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool ok = readPassword(password, size, length);
  if (terminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "--home") != 0) return usage();
  const char* home = argv[2];
  const char* command = argv[3];
  const char* user = argv[4];
  const char* problem = nullptr;
  if (std::strcmp(command, "add") == 0) {
    char password[maxPasswordLength + 2];
    size_t length = 0;
    if (!askPassword(password, sizeof password, length) || length > maxPasswordLength) {
      problem = "the password must be 1 to 64 bytes";
    } else {
      problem = setUserPassword(home, user, password, length);
    }
    clearSecret(password, sizeof password);
  } else if (std::strcmp(command, "remove") == 0) {
    problem = removeUser(home, user);
  } else {
    return usage();
  }
  if (problem != nullptr) {
    std::fprintf(stderr, "hyvstandin-user: %s\n", problem);
    return 1;
  }
  return 0;
}
