// A bounded wait for the flock(2) lock on an open file: exclusive for a file that
// is to be written. A reader, which only needs to know that no writer is at work,
// waits for writers without keeping the shared lock (WaitForWriters), since shared
// locks that overlap one another would keep the exclusive one out for as long as
// readers keep coming, and a reader stopped while holding one would keep it out
// for good.
//
// flock locks belong to the open file description, so two descriptors opened
// separately exclude each other even within one process. On Linux they are
// independent of POSIX record locks (fcntl, lockf): a program holding a record
// lock on the file does not delay the wait.
#pragma once

#include <chrono>
#include <cstdint>

namespace iniedit {

enum class TLockOutcome {
  Locked,      // the lock is held through the descriptor until it is closed
  TimedOut,    // another holder kept it until the deadline
  Unsupported  // the file system refused for another reason (no flock support)
};

enum class TLockKind { Exclusive, Shared };

// Takes the lock of kind on handle, polling with non-blocking requests and a
// short, growing pause until deadline. Throws only what the interrupt check
// (files/interrupt_check.h) raises after a pause, when an interrupt has arrived.
TLockOutcome LockFile(int32_t handle, TLockKind kind,
                      std::chrono::steady_clock::time_point deadline);

// Whether no other holder had the exclusive lock on handle at a moment before
// deadline (one request, for a deadline that has passed): waits as LockFile does
// for the shared lock, and lets go of it as soon as it is granted, so that a
// reader that does not need it holds no writer off. True too where the file system
// cannot lock. Throws what LockFile throws.
// Requires: handle holds no lock.
bool WaitForWriters(int32_t handle, std::chrono::steady_clock::time_point deadline);

}  // namespace iniedit
