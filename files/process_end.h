// Actions that must run however the process ends through its normal end (also
// after a failure report), even where destructors do not run because the process
// exits directly: for example removing a file that this run created and never
// filled. Actions run in the reverse order of registration.
#pragma once

namespace iniedit {

using TProcessEndAction = void (*)() noexcept;

// Adds action to the list run at process end. Requires: fewer than 8 registered.
void RegisterProcessEndAction(TProcessEndAction action);
// Runs every registered action once, newest first, and forgets them.
void RunProcessEndActions() noexcept;

}  // namespace iniedit
