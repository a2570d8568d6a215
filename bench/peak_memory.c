/* Runs a program and prints its peak memory (maximum resident set, KiB) on stdout:
 *
 *   peak_memory PROGRAM [ARG ...]
 *
 * The program's own output goes to /dev/null. The kernel counts the memory of the
 * process the program was started from into its peak, so this starter stays small
 * (a Python or shell starter would add its own tens of MiB). Exits with the program's
 * status. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: peak_memory PROGRAM [ARG ...]\n", stderr);
    return 2;
  }
  pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
