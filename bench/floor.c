/* floor FILE: the least work an edit in place can do. It opens the file, reads it
 * whole into memory, writes the same bytes back from the start and flushes them to
 * the disk (fdatasync), so that they survive a power cut, with no parsing and
 * nothing else linked but the C library. Any tool that rewrites the file pays
 * at least this, so the time of one run is the floor that iniedit's save in place is
 * measured against (bench/floor_replace.c is the one for a replacing save).
 * Exit status 1, with a line on standard error, when any step fails. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_io.h"

static int Fail(const char* path, const char* step) {
  fprintf(stderr, "floor: cannot %s %s\n", step, path);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: floor FILE\n", stderr);
    return 1;
  }
  const char* path = argv[1];
  int fd = open(path, O_RDWR);
  if (fd < 0) return Fail(path, "open");
  struct stat status;
  char* bytes = ReadWhole(fd, &status);
  if (bytes == NULL) return Fail(path, "read");
  size_t size = (size_t)status.st_size;
  if (WriteAllFromStart(fd, bytes, size) != 0) return Fail(path, "write");
  if (fdatasync(fd) != 0 || close(fd) != 0) return Fail(path, "flush");
  free(bytes);
  return 0;
}
