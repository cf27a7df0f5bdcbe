#include "app/run_frame.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/argument_vector.h"
#include "app/failure_report.h"
#include "app/interrupts.h"
#include "app/out_of_memory.h"
#include "app/run_error.h"
#include "app/signals.h"
#include "app/text_channel.h"
#include "ini/locale_selection.h"

namespace iniedit {

int32_t ExitStatus = 0;

namespace {
bool ReporterInstalled = false;

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed. Otherwise the
// next file opened takes the closed number, and the messages and reports meant for
// standard output or standard error are written into it: into the INI file. Each is
// opened in the direction its descriptor is not used in (standard input for
// writing, the outputs for reading), so that every use still fails with EBADF as
// on the closed descriptor: a message that is lost is still reported as lost.
// False when /dev/null cannot be opened.
bool FillClosedStandardDescriptors() {
  const int directions[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: the lower ones are all open by now.
    if (open("/dev/null", directions[descriptor]) != descriptor) return false;
  }
  return true;
}

void ShutDown() {
  ReporterInstalled = false;
  ReleaseOutOfMemory();
  UnhookSignals();
  CloseChannel(OutputChannel);
}
}  // namespace

void StartUp(int argc, char** argv) {
  // Before anything that could open a file.
  if (!FillClosedStandardDescriptors()) throw Exception("/dev/null cannot be opened");
  CaptureArguments(argc, argv);
  PrepareOutOfMemory();
  ReporterInstalled = true;
  if (!HookSignals()) {
    ShutDown();
    throw Exception("sigaction call failed");
  }
  DeferLocaleSelection();
}

void EndProcess() {
  if (RunErrorAddress != nullptr) {
    FlushChannel(OutputChannel);
    WriteRunErrorLine();
    RunErrorAddress = nullptr;
  }
  ShutDown();
  int32_t signal = SignalOfExternalFailure();
  if (signal == 0) signal = TakePendingInterrupt();
  if (signal != 0) kill(getpid(), signal);
  std::exit(ExitStatus);
}

void HandleUncaughtFailure(const Exception& failure) {
  if (ReporterInstalled) ReportUncaughtFailure(failure, failure.RaiseAddress);
  TerminateWithRunError(UncaughtWithoutReporter);
}

}  // namespace iniedit
