// Interrupts: SIGINT and SIGQUIT become the failures EControlC ("Control-C hit") and
// EQuit ("Quit key hit"), of the EExternal family of failures born from signals.
//
// The signal handler only records the signal (RecordInterrupt). The failure is raised
// later, at the next safe point, by RaisePendingInterrupt: between the driver's
// steps, in CheckOutput after a message line, and where a blocking file call was
// interrupted (files/interrupt_check.h). So a failure never starts half-way through
// an operation: never inside a save, which holds the signals off around its write
// (one delivered after that is raised at the next safe point), and never while
// another failure is on its way to its handler. The first interrupt to arrive is
// the one raised; others arriving before it is raised are dropped. One that finds no
// safe point before the end still ends the process by its signal (EndProcess).
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "iniedit/exception.h"

namespace iniedit {

// A failure born from a signal. An interrupt is raised at a safe point, so where it
// was raised (RaiseAddress) is also where it took effect. The objects are counted
// while they exist, which is how the end of the process learns, without asking the
// exception runtime for anything, that the failure in hand was born from a signal.
class EExternal : public Exception {
 public:
  EExternal(std::string message, int32_t signalNumber);
  EExternal(const EExternal& other);
  EExternal& operator=(const EExternal&) = delete;
  ~EExternal() override;
  INIEDIT_FAILURE_CLASS_NAME(EExternal)

  int32_t SignalNumber;  // the signal it was born from
};

// The signal of the newest failure born from a signal while one exists: raised and
// not yet done with by its handler. 0 when none exists. (The driver never handles
// another failure while such a failure still exists: a failure raised in its
// handler ends that handler, and so the first failure, on its way out.)
int32_t SignalOfExternalFailure() noexcept;

class EControlC : public EExternal {
 public:
  EControlC() : EExternal("Control-C hit", SIGINT) {}
  INIEDIT_FAILURE_CLASS_NAME(EControlC)
};

class EQuit : public EExternal {
 public:
  EQuit() : EExternal("Quit key hit", SIGQUIT) {}
  INIEDIT_FAILURE_CLASS_NAME(EQuit)
};

// The signal handler for SIGINT and SIGQUIT: records signal unless an interrupt is
// already recorded. Touches nothing else, so it is safe between any two instructions.
void RecordInterrupt(int signal) noexcept;

// A safe point: when an interrupt has been recorded, forgets it and raises its
// failure (EControlC or EQuit), with the caller's address as RaiseAddress.
// Otherwise returns.
void RaisePendingInterrupt();

// The signal of the recorded interrupt, which is forgotten; 0 when none is recorded.
int32_t TakePendingInterrupt() noexcept;

}  // namespace iniedit
