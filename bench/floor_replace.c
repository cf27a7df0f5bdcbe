/* floor_replace FILE: the least work a replacing save can do. It reads the file
 * whole into memory, writes the same bytes to a new file in the same directory,
 * flushes that file's data to the disk (fdatasync), renames it over the path and
 * flushes the directory (fsync), so that the new name survives a power cut, with
 * no parsing and nothing else linked but the C library. Any tool that saves
 * by replacing the file pays at least this, so the time of one run is the floor
 * that iniedit's replacing save is measured against (bench/floor.c is the one for
 * a save in place). Exit status 1, with a line on standard error, when any step
 * fails; the new file is then removed. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_io.h"

static const char* NewPath = NULL;

static int Fail(const char* path, const char* step) {
  fprintf(stderr, "floor_replace: cannot %s %s\n", step, path);
  if (NewPath != NULL) unlink(NewPath);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: floor_replace FILE\n", stderr);
    return 1;
  }
  const char* path = argv[1];
  int fd = open(path, O_RDONLY);
  if (fd < 0) return Fail(path, "open");
  struct stat status;
  char* bytes = ReadWhole(fd, &status);
  if (bytes == NULL) return Fail(path, "read");
  size_t size = (size_t)status.st_size;
  close(fd);

  size_t length = strlen(path);
  char* newPath = malloc(length + sizeof ".new");
  if (newPath == NULL) return Fail(path, "hold");
  memcpy(newPath, path, length);
  memcpy(newPath + length, ".new", sizeof ".new");
  int out = open(newPath, O_WRONLY | O_CREAT | O_EXCL, status.st_mode & 07777);
  if (out < 0) return Fail(newPath, "create");
  NewPath = newPath;
  if (WriteAllFromStart(out, bytes, size) != 0) return Fail(newPath, "write");
  if (fdatasync(out) != 0 || close(out) != 0) return Fail(newPath, "flush");
  if (rename(newPath, path) != 0) return Fail(path, "replace");
  NewPath = NULL;
  char* slash = strrchr(newPath, '/');
  if (slash == NULL) {
    newPath[0] = '.';
    newPath[1] = '\0';
  } else {
    slash[slash == newPath ? 1 : 0] = '\0';
  }
  int directory = open(newPath, O_RDONLY | O_DIRECTORY);
  if (directory < 0 || fsync(directory) != 0 || close(directory) != 0) {
    return Fail(newPath, "flush");
  }
  free(newPath);
  free(bytes);
  return 0;
}
