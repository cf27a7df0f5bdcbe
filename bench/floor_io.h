/* What the floor programs share: moving a whole buffer through read(2) or
 * write(2), which may move fewer bytes than asked, so each loops until all moved.
 * Header-only, so that each floor stays one program linking only the C library. */
#pragma once

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

/* Reads size bytes from fd's position into bytes; 0 on success, -1 on failure. */
static inline int ReadAll(int fd, char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, bytes + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    done += (size_t)got;
  }
  return 0;
}

/* The whole file open on fd, read from its position into a new buffer that the
 * caller frees; status is filled in. NULL when fstat, the allocation or a read
 * fails. */
static inline char* ReadWhole(int fd, struct stat* status) {
  if (fstat(fd, status) != 0) return NULL;
  size_t size = (size_t)status->st_size;
  char* bytes = malloc(size == 0 ? 1 : size);
  if (bytes != NULL && ReadAll(fd, bytes, size) != 0) {
    free(bytes);
    return NULL;
  }
  return bytes;
}

/* Writes the size bytes at bytes to fd from offset 0 on (pwrite(2)); 0 on success,
 * -1 on failure. */
static inline int WriteAllFromStart(int fd, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t put = pwrite(fd, bytes + done, size - done, (off_t)done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += (size_t)put;
  }
  return 0;
}
