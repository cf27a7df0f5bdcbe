// How a system call that a signal interrupted becomes that signal's own failure.
//
// A blocking call (reading a pipe, an open waiting for a lease to be broken) fails
// with EINTR when a signal interrupts it. The owner of the process's signals installs a
// check here; the streams run it where such a call failed, before they raise their
// own failure, so that the failure the signal stands for leaves the call instead
// of a file failure, and the lock's wait runs it at every turn, so that an
// interrupt does not wait for the wait to end. The descriptor functions below the
// streams never run it: they never raise. With no check installed, an
// interrupted call fails like any other.
#pragma once

namespace iniedit {

// Raises the failure of an interrupt that has arrived; returns when there is none.
using TInterruptCheck = void (*)();

// Installs check, replacing any earlier one; nullptr removes it.
void InstallInterruptCheck(TInterruptCheck check) noexcept;

// Runs the installed check when errno is EINTR; otherwise does nothing. Throws
// whatever the check throws.
void CheckInterruptedCall();

// Runs the installed check, if any. Throws whatever the check throws.
void CheckInterrupt();

}  // namespace iniedit
