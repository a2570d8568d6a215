/* The physical floor of a configure: read the profile, write a modified copy beside
 * it, flush it, rename it over the original and flush the directory. Nothing is
 * parsed beyond finding the target section; the change appends one entry to it.
 *
 *   floor_rewrite FILE [SECTION] [--no-fsync | --read-only]
 *
 * --no-fsync leaves out both flushes (the floor of the work without the disk);
 * --read-only only reads the file (the floor of a reading command). Exit 0 on success. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static int fail(const char* what) {
  perror(what);
  return 1;
}

int main(int argc, char** argv) {
  const char* path = NULL;
  const char* name = "target";
  int flush = 1, readOnly = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--no-fsync") == 0) flush = 0;
    else if (strcmp(argv[i], "--read-only") == 0) readOnly = 1;
    else if (!path) path = argv[i];
    else name = argv[i];
  }
  if (!path) {
    fputs("usage: floor_rewrite FILE [SECTION] [--no-fsync | --read-only]\n", stderr);
    return 2;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(path);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail("fstat");
  size_t size = (size_t)st.st_size;
  char* bytes = malloc(size + 1);
  if (!bytes) return fail("malloc");
  size_t used = 0;
  while (used < size) {
    ssize_t got = read(fd, bytes + used, size - used);
    if (got <= 0) return fail("read");
    used += (size_t)got;
  }
  close(fd);
  bytes[size] = '\0';
  if (readOnly) return 0;

  char header[300];
  snprintf(header, sizeof header, "\n[%s]\n", name);
  const char* at = strncmp(bytes, header + 1, strlen(header + 1)) == 0 ? bytes : strstr(bytes, header);
  if (!at) {
    fprintf(stderr, "no section [%s]\n", name);
    return 1;
  }
  if (at != bytes) ++at;
  const char* next = strstr(at + 1, "\n[");
  size_t end = next ? (size_t)(next - bytes) + 1 : size;
  /* The section keeps its entries; the new one goes behind its last line. */
  size_t bodyEnd = end;
  while (bodyEnd >= 2 && bodyEnd > (size_t)(at - bytes) && bytes[bodyEnd - 1] == '\n' && bytes[bodyEnd - 2] == '\n')
    --bodyEnd;
  static const char entry[] = "ServerName=changed\n";
  struct iovec parts[3] = {
      {bytes, bodyEnd}, {(void*)entry, sizeof entry - 1}, {bytes + bodyEnd, size - bodyEnd}};

  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.floor-%d", path, (int)getpid());
  int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) return fail(temporary);
  size_t total = size + sizeof entry - 1;
  ssize_t wrote = writev(out, parts, 3);
  if (wrote < 0 || (size_t)wrote != total) return fail("writev");
  if (flush && fsync(out) != 0) return fail("fsync");
  if (close(out) != 0) return fail("close");
  if (rename(temporary, path) != 0) return fail("rename");
  if (flush) {
    char copy[4096];
    snprintf(copy, sizeof copy, "%s", path);
    int dir = open(dirname(copy), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0) return fail("fsync directory");
    close(dir);
  }
  free(bytes);
  return 0;
}
