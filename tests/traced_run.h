// Test support: stops a run of the binary at a chosen system call and sends it a
// signal there, for the moments that a test cannot hit by timing: right after a
// save's first write, just before it renames its new file, or at any call drawn
// at random.
//
// Calling sequence: start the run with TraceMe as its BeforeExec; SignalAtCall with
// the run's pid; then TRunningIniedit::Wait.
#pragma once

#include <sys/ptrace.h>
#include <sys/types.h>

#include <functional>
#include <string>

// For TRunOptions::BeforeExec: the child asks to be traced by its parent.
void TraceMe();

// Whether to send the signal now: called at the entry and at the exit of each
// system call that the run makes (call.op tells which).
using TCallTest = std::function<bool(pid_t pid, const __ptrace_syscall_info& call)>;

// Steps the traced run from one system call to the next and sends it signal, once,
// the first time test says so. Signals that the run receives are passed on.
// Returns once the run has ended, leaving it to be collected by Wait.
void SignalAtCall(pid_t pid, const TCallTest& test, int signal);

// True at the return of the run's first write into a file of directory (a new
// file not yet named there included).
TCallTest AfterFirstWriteInto(const std::string& directory);
// True at the entry of the run's first system call numbered number (SYS_rename,
// say), before the call has any effect.
TCallTest AtEntryOf(long number);
// True at the entry of the run's count-th system call after its exec, whatever it
// is, before the call has any effect.
TCallTest AtEntryOfCall(int count);
