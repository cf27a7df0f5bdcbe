/*
 * Holds the lock in a forked child, because record locks belong to a process and would not
 * conflict with the caller's own; one pipe reports the outcome, the other keeps the child waiting.
 */
#include "tests/record_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TRecordLockHolder::TRecordLockHolder(const std::string& path) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe failed");
  Holder = fork();
  if (Holder < 0) throw std::runtime_error("fork failed");
  if (Holder == 0) {
    close(ready[0]);
    close(release[1]);
    const int handle = open(path.c_str(), O_RDWR);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // F_SETLK fails at once instead of waiting, so a conflicting lock gives 'n'.
    char byte = handle >= 0 && fcntl(handle, F_SETLK, &whole) == 0 ? 'y' : 'n';
    if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  Release = release[1];
  char byte = 'n';
  // A child that dies before reporting gives a read of 0, leaving HolderLocked false.
  HolderLocked = read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
}

TRecordLockHolder::~TRecordLockHolder() {
  close(Release);
  pid_t waited;
  while ((waited = waitpid(Holder, nullptr, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) ADD_FAILURE() << "waitpid failed: " << std::strerror(errno);
}
