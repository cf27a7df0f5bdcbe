#include "files/save_signal_guard.h"

#include <pthread.h>

#include <ctime>
#include <initializer_list>

namespace iniedit {

TSaveSignalGuard::TSaveSignalGuard() {
  sigset_t held;
  sigfillset(&held);
  for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigdelset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &SavedMask);
  sigset_t pending;
  sigpending(&pending);
  FileSizeWasPending = sigismember(&pending, SIGXFSZ) == 1;
}

TSaveSignalGuard::~TSaveSignalGuard() {
  if (!FileSizeWasPending) {
    // A write past the limit raised it for this thread; taking it here keeps it
    // from ending the process when the mask is restored. A zero wait never blocks.
    sigset_t fileSize;
    sigemptyset(&fileSize);
    sigaddset(&fileSize, SIGXFSZ);
    const timespec none = {0, 0};
    while (sigtimedwait(&fileSize, nullptr, &none) == SIGXFSZ) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &SavedMask, nullptr);
}

}  // namespace iniedit
