#include "app/run_frame.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "app/argument_vector.h"
#include "app/failure_report.h"
#include "app/interrupts.h"
#include "app/out_of_memory.h"
#include "app/run_error.h"
#include "app/signals.h"
#include "app/text_channel.h"
#include "files/process_end.h"

namespace iniedit {

int32_t ExitStatus = 0;

namespace {
bool ReporterInstalled = false;

// All categories from the environment ("LANG" and the LC_ variables). A plain ASCII
// result gets the character classification of "en_US" where that locale exists.
void SelectLocale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
    std::setlocale(LC_CTYPE, "en_US");
  }
}

void ShutDown() {
  ReporterInstalled = false;
  ReleaseOutOfMemory();
  UnhookSignals();
  CloseChannel(OutputChannel);
}
}  // namespace

void StartUp(int argc, char** argv) {
  CaptureArguments(argc, argv);
  PrepareOutOfMemory();
  ReporterInstalled = true;
  if (!HookSignals()) {
    ShutDown();
    throw Exception("sigaction call failed");
  }
  SelectLocale();
}

void EndProcess() {
  if (RunErrorAddress != nullptr) {
    FlushChannel(OutputChannel);
    WriteRunErrorLine();
    RunErrorAddress = nullptr;
  }
  RunProcessEndActions();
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
