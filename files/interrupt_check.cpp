/*
 * Keeps one check for the process, which both functions reach through CheckInterrupt.
 */
#include "files/interrupt_check.h"

#include <cerrno>

namespace iniedit {

namespace {
TInterruptCheck InstalledCheck = nullptr;
}  // namespace

void InstallInterruptCheck(TInterruptCheck check) noexcept { InstalledCheck = check; }

void CheckInterruptedCall() {
  // Relies on errno still being the failed call's.
  if (errno == EINTR) CheckInterrupt();
}

void CheckInterrupt() {
  if (InstalledCheck != nullptr) InstalledCheck();
}

}  // namespace iniedit
