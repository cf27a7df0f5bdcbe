// The wait polls rather than blocking in flock(2): a blocking request could be
// bounded only by a timer signal, which would interrupt more than the wait. The
// pause starts short, since a run holds the lock for a few milliseconds, and grows
// so that many waiters do not keep the processors busy.
#include "files/file_lock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "files/interrupt_check.h"

namespace iniedit {

namespace {
constexpr std::chrono::microseconds FirstPause{500};
constexpr std::chrono::microseconds LongestPause{20000};
}  // namespace

TLockOutcome LockFile(int32_t handle, TLockKind kind,
                      std::chrono::steady_clock::time_point deadline) {
  const int operation = (kind == TLockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  std::chrono::microseconds pause = FirstPause;
  for (;;) {
    if (flock(handle, operation) == 0) return TLockOutcome::Locked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return TLockOutcome::Unsupported;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return TLockOutcome::TimedOut;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    CheckInterrupt();
    pause = std::min(pause * 2, LongestPause);
  }
}

bool WaitForWriters(int32_t handle, std::chrono::steady_clock::time_point deadline) {
  const TLockOutcome outcome = LockFile(handle, TLockKind::Shared, deadline);
  if (outcome == TLockOutcome::Locked) flock(handle, LOCK_UN);
  return outcome != TLockOutcome::TimedOut;
}

}  // namespace iniedit
