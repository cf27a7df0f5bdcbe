// The report of a fault signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE), in the form of the
// uncaught-failure report (app/failure_report.h). The failure class and message
// follow the processor trap behind the signal:
//
//   SIGSEGV, SIGBUS, SIGILL: trap 14 (page fault) EAccessViolation "Access violation
//     at address <fault>, accessing address <access>" (the code address in the
//     reports' form, the data address as it is); 4 (overflow) EIntOverflow
//     "Integer overflow"; 5 (bound range) ERangeError "Range check error"; 12 (stack
//     fault) EStackOverflow "Stack overflow"; any other EPrivilege "Privileged
//     instruction".
//   SIGFPE: trap 0 (divide error) EDivByZero "Division by zero"; 16 (floating-point
//     error) by the first status bit set of: invalid operation EInvalidOp, denormal
//     operand EUnderflow, zero divide EZeroDivide, overflow EOverflow, underflow
//     EUnderflow, precision EInvalidOp (with "Invalid floating point operation",
//     "Floating point underflow", "Floating point division by zero", "Floating point
//     overflow"), and EExternalException "External exception FF" with none set; any
//     other trap EInvalidOp.
//
// A fault is reported and then ends the process; it is never a failure object, so
// the class names exist only as report text. Everything here is safe to call in a
// signal handler.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/failure_report.h"

namespace iniedit {

// Processor trap numbers that the table names.
constexpr int NoTrap = -1;  // the signal came from no trap, e.g. from kill(2)
constexpr int DivideErrorTrap = 0;
constexpr int OverflowTrap = 4;
constexpr int BoundRangeTrap = 5;
constexpr int StackFaultTrap = 12;
constexpr int PageFaultTrap = 14;
constexpr int FloatingPointErrorTrap = 16;

// What the signal handler learns of a fault.
struct TFaultFacts {
  int Signal;
  int Trap;                   // a trap number, or NoTrap
  uint16_t FpuStatus;         // the floating-point status word, read for trap 16
  const void* FaultAddress;   // the code address that was interrupted
  const void* AccessAddress;  // for a memory fault, the data address accessed
};

struct TFaultClass {
  std::string_view ClassName;
  std::string_view Message;  // empty for EAccessViolation, whose message is composed
};

// The class and message for a fault, by the table above.
TFaultClass ClassifyFault(int signal, int trap, uint16_t fpuStatus);

// Composes the report of a fault into report. Requires: report is empty.
void ComposeFaultReport(TReportText& report, const TFaultFacts& facts);

}  // namespace iniedit
