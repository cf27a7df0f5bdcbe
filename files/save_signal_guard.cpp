#include "files/save_signal_guard.h"

#include <initializer_list>

namespace iniedit {

TSaveSignalGuard::TSaveSignalGuard() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &SavedMask);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &SavedFileSizeAction);
}

TSaveSignalGuard::~TSaveSignalGuard() {
  // SIGXFSZ first: a held-back signal delivered by the unblocking may end the
  // process, and the disposition should be the caller's by then.
  sigaction(SIGXFSZ, &SavedFileSizeAction, nullptr);
  sigprocmask(SIG_SETMASK, &SavedMask, nullptr);
}

}  // namespace iniedit
