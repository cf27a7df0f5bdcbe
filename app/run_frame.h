// The run-time frame's start-up and end of the process, around the command driver.
//
// Calling sequence (main): StartUp; the driver (app/command.h); a failure that leaves
// either goes to HandleUncaughtFailure. Every way of ending the run goes through
// EndProcess, which never returns.
//
// Start-up, in this order: put /dev/null on each closed standard descriptor, so
// that no file opened later takes its number (every use of it still fails as on a
// closed one); capture the argument vector (app/argument_vector.h); make the
// out-of-memory failure (app/out_of_memory.h); install the uncaught-failure
// reporter; hook the six signals (app/signals.h); ask for the locale to be
// selected from the environment when something first needs it
// (ini/locale_selection.h): an edit never does, and selecting it would open a
// dozen locale files. It writes nothing. The text channel starts closed without
// work.
#pragma once

#include <cstdint>

#include "iniedit/exception.h"

namespace iniedit {

// The status the process exits with; 0 at start-up.
extern int32_t ExitStatus;

// Starts the frame as above. Throws Exception "sigaction call failed" when a signal
// cannot be hooked, after shutting down everything already started, and Exception
// "/dev/null cannot be opened" when a closed standard descriptor cannot be filled,
// before anything is started; with no reporter installed, either failure then ends
// as run-time error 230.
void StartUp(int argc, char** argv);

// Ends the process:
// 1. When a run-time error is recorded (app/run_error.h): flushes OutputChannel,
//    then writes the run-time error line.
// 2. Shuts the frame down in the reverse order of start-up: removes the reporter,
//    releases the out-of-memory failure, gives the signals back their earlier
//    dispositions, and closes OutputChannel, which writes any bytes still waiting.
// 3. When the failure being handled (the newest in flight) was born from a signal,
//    or else an interrupt arrived that no safe point raised, sends that signal to the
//    process itself: with its earlier disposition back, a default one ends the
//    process here, by that signal; an ignoring one lets it go on.
// 4. Exits with ExitStatus.
[[noreturn]] void EndProcess();

// Ends the process for a failure that nothing caught: by its report
// (ReportUncaughtFailure, at the failure's RaiseAddress) while the reporter is
// installed, else by run-time error 230.
[[noreturn]] void HandleUncaughtFailure(const Exception& failure);

}  // namespace iniedit
