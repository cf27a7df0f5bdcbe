// TSaveSignalGuard: keeps signals from tearing a file while it is written, cut or
// put back, and from leaving a half-made new file behind.
//
// For the guard's lifetime the calling thread blocks every signal that can be
// blocked, except the four that only a fault of the program raises (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE: blocked, a real fault would end the process without its
// report). A signal sent meanwhile (an interrupt, SIGTERM, a timer's SIGALRM, a
// limit's SIGXCPU) takes effect only once the file is whole again, when the guard
// is released. SIGXFSZ is blocked like the rest, so a write past the file-size
// limit fails (EFBIG or a short write) instead of ending the process half-way;
// the SIGXFSZ that such a write raises is collected before the release, so it is
// never delivered. Only the calling thread's signal mask changes: no disposition,
// nothing that other threads see. A signal sent to the whole process may still be
// taken by another thread that does not block it.
#pragma once

#include <signal.h>

namespace iniedit {

class TSaveSignalGuard {
 public:
  TSaveSignalGuard();
  // Collects a SIGXFSZ raised while the guard held, then restores the thread's
  // signal mask; a signal held back is delivered then.
  ~TSaveSignalGuard();
  TSaveSignalGuard(const TSaveSignalGuard&) = delete;
  TSaveSignalGuard& operator=(const TSaveSignalGuard&) = delete;

 private:
  sigset_t SavedMask;               // the thread's blocked set before the guard
  bool FileSizeWasPending = false;  // a SIGXFSZ was pending already: not the saves' to collect
};

}  // namespace iniedit
