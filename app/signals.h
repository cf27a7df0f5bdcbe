// The six signals the frame hooks, in this order: SIGINT, SIGFPE, SIGSEGV, SIGILL,
// SIGBUS, SIGQUIT. Each handler runs with SIGINT and SIGQUIT blocked and without
// SA_RESTART, so a blocking call that an interrupt arrives in fails with EINTR.
//
// SIGINT and SIGQUIT are recorded and raised later as failures (app/interrupts.h);
// hooking them also installs the interrupt check of the file functions.
//
// The four fault signals are not turned into failures. Their handler writes the
// report of the fault (app/fault_report.h) to descriptor 2, using async-signal-safe
// calls only, then ends the process by the same signal with its default action;
// a real fault simply recurs when the handler returns. When that signal was ignored
// before start-up, the process exits with status 1 instead, as after any uncaught
// failure. It needs SA_SIGINFO, the only flag the frame sets: the trap number, the
// interrupted address and the accessed address come with the signal's information.
// A fault never passes through EndProcess, so no process-end action runs after it.
// A stack overflow does not reach the handler either (it has no stack to run on):
// the process simply ends by SIGSEGV.
#pragma once

namespace iniedit {

// Hooks the six signals, saving the disposition each had. The handler is installed
// whatever that was, ignoring included. Returns false when a sigaction call fails;
// the signals already hooked are given back their dispositions then.
bool HookSignals();

// Gives each hooked signal back the disposition it had before HookSignals, but only
// where the frame's handler is still the one installed, and removes the interrupt
// check. Does nothing for a signal that is not hooked.
void UnhookSignals();

}  // namespace iniedit
