#include "app/signals.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include "app/fault_report.h"
#include "app/interrupts.h"
#include "files/interrupt_check.h"

namespace iniedit {

namespace {
constexpr int HookedSignals[] = {SIGINT, SIGFPE, SIGSEGV, SIGILL, SIGBUS, SIGQUIT};
constexpr int HookedCount = sizeof HookedSignals / sizeof HookedSignals[0];

struct TSavedDisposition {
  struct sigaction Before;  // the disposition in force before start-up
  bool Hooked = false;      // the frame's handler was installed
};
// Read by the fault handler; written only while the signals are not hooked.
TSavedDisposition Saved[HookedCount];

bool IsInterrupt(int signal) { return signal == SIGINT || signal == SIGQUIT; }

TSavedDisposition& SavedFor(int signal) {
  int index = 0;
  while (HookedSignals[index] != signal) ++index;
  return Saved[index];
}

TFaultFacts ReadFaultFacts(int signal, const siginfo_t& info, const void* context) {
  TFaultFacts facts{signal, NoTrap, 0, nullptr, info.si_addr};
#if defined(__x86_64__)
  const mcontext_t& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
  facts.FaultAddress = reinterpret_cast<const void*>(machine.gregs[REG_RIP]);
  // Only a signal that the kernel raised for a trap carries a trap number; in one
  // sent by kill(2) the field holds whatever trap came last.
  if (info.si_code > 0) {
    facts.Trap = static_cast<int>(machine.gregs[REG_TRAPNO]);
    if (machine.fpregs != nullptr) facts.FpuStatus = machine.fpregs->swd;
  }
#endif
  return facts;
}

void ReportFault(int signal, siginfo_t* info, void* context) {
  TReportText report;
  ComposeFaultReport(report, ReadFaultFacts(signal, *info, context));
  WriteToStandardError(report.View());
  const struct sigaction& before = SavedFor(signal).Before;
  if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN) _exit(1);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  // Blocked while this handler runs: it ends the process as the handler returns.
  kill(getpid(), signal);
}

bool IsFrameHandler(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction == ReportFault;
  return action.sa_handler == RecordInterrupt;
}
}  // namespace

bool HookSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGQUIT);
  for (int index = 0; index < HookedCount; ++index) {
    const int signal = HookedSignals[index];
    if (IsInterrupt(signal)) {
      action.sa_handler = RecordInterrupt;
      action.sa_flags = 0;
    } else {
      action.sa_sigaction = ReportFault;
      action.sa_flags = SA_SIGINFO;
    }
    if (sigaction(signal, &action, &Saved[index].Before) != 0) {
      UnhookSignals();
      return false;
    }
    Saved[index].Hooked = true;
  }
  InstallInterruptCheck(RaisePendingInterrupt);
  return true;
}

void UnhookSignals() {
  InstallInterruptCheck(nullptr);
  for (int index = HookedCount - 1; index >= 0; --index) {
    if (!Saved[index].Hooked) continue;
    struct sigaction current {};
    if (sigaction(HookedSignals[index], nullptr, &current) == 0 && IsFrameHandler(current)) {
      sigaction(HookedSignals[index], &Saved[index].Before, nullptr);
    }
    Saved[index].Hooked = false;
  }
}

}  // namespace iniedit
