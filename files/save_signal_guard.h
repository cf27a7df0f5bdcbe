// TSaveSignalGuard: keeps signals from tearing a file while it is rewritten.
//
// For the guard's lifetime SIGINT, SIGQUIT, SIGTERM and SIGHUP are blocked, so that
// one arriving while the new text is written (or the old one put back) takes
// effect only once the file is whole again; and SIGXFSZ is ignored, so that a
// write past the file-size limit fails (EFBIG or a short write) and the file can
// be restored, instead of the process being killed half-way. Release puts both
// back as they were; a signal held back is delivered then.
#pragma once

#include <signal.h>

namespace iniedit {

class TSaveSignalGuard {
 public:
  TSaveSignalGuard();
  ~TSaveSignalGuard();
  TSaveSignalGuard(const TSaveSignalGuard&) = delete;
  TSaveSignalGuard& operator=(const TSaveSignalGuard&) = delete;

 private:
  sigset_t SavedMask;                         // the blocked set before the guard
  struct sigaction SavedFileSizeAction = {};  // the SIGXFSZ disposition before it
};

}  // namespace iniedit
