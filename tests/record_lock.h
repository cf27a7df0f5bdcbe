// Test support: another process holding a POSIX record lock (fcntl F_WRLCK) on a
// whole file, as a program unrelated to iniedit might, until the holder is released.
#pragma once

#include <sys/types.h>

#include <string>

class TRecordLockHolder {
 public:
  // Forks a child that opens the file at path, locks it whole for writing, and
  // waits. Returns once the lock is taken or has failed (see Locked).
  explicit TRecordLockHolder(const std::string& path);
  // Lets the child go and waits for it to end.
  ~TRecordLockHolder();
  TRecordLockHolder(const TRecordLockHolder&) = delete;
  TRecordLockHolder& operator=(const TRecordLockHolder&) = delete;

  bool Locked() const { return HolderLocked; }

 private:
  pid_t Holder = -1;
  int Release = -1;  // closing it ends the child
  bool HolderLocked = false;
};
