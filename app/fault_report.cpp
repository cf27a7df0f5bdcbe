/*
 * Turns the facts of a fault signal into report text. ComposeFaultReport has ClassifyFault choose
 * a class and message, by the arithmetic rules for SIGFPE and by the memory rules for any other
 * signal, and passes them to ComposeFailureReport. The names and messages are views of string
 * literals, and the text is built in fixed buffers.
 */
#include "app/fault_report.h"

#include <csignal>

namespace iniedit {

namespace {
// The x87 status word's exception bits, in the order they are tested.
struct TStatusRow {
  uint16_t Bit;
  TFaultClass Class;
};
constexpr TFaultClass InvalidOperation{"EInvalidOp", "Invalid floating point operation"};
constexpr TFaultClass Underflow{"EUnderflow", "Floating point underflow"};
constexpr TStatusRow StatusRows[] = {
    {0x01, InvalidOperation},
    {0x02, Underflow},  // a denormal operand
    {0x04, {"EZeroDivide", "Floating point division by zero"}},
    {0x08, {"EOverflow", "Floating point overflow"}},
    {0x10, Underflow},
    {0x20, InvalidOperation},  // a precision loss
};

TFaultClass ClassifyArithmeticFault(int trap, uint16_t fpuStatus) {
  if (trap == DivideErrorTrap) return {"EDivByZero", "Division by zero"};
  // The status word is not consulted for other traps, whatever bits it holds.
  if (trap != FloatingPointErrorTrap) return InvalidOperation;
  // The first row that matches wins, so the order of the rows matters: 0x30 has two bits set and
  // gives EUnderflow from 0x10. Bits above 0x20 match no row.
  for (const TStatusRow& row : StatusRows) {
    if ((fpuStatus & row.Bit) != 0) return row.Class;
  }
  return {"EExternalException", "External exception FF"};
}

TFaultClass ClassifyMemoryFault(int trap) {
  switch (trap) {
    case PageFaultTrap:
      return {"EAccessViolation", ""};
    case OverflowTrap:
      return {"EIntOverflow", "Integer overflow"};
    case BoundRangeTrap:
      return {"ERangeError", "Range check error"};
    case StackFaultTrap:
      return {"EStackOverflow", "Stack overflow"};
    // NoTrap ends up here as well.
    default:
      return {"EPrivilege", "Privileged instruction"};
  }
}
}  // namespace

TFaultClass ClassifyFault(int signal, int trap, uint16_t fpuStatus) {
  if (signal == SIGFPE) return ClassifyArithmeticFault(trap, fpuStatus);
  return ClassifyMemoryFault(trap);
}

void ComposeFaultReport(TReportText& report, const TFaultFacts& facts) {
  const TFaultClass fault = ClassifyFault(facts.Signal, facts.Trap, facts.FpuStatus);
  // An empty message marks the page fault, the one case whose text depends on the addresses.
  if (!fault.Message.empty()) {
    ComposeFailureReport(report, fault.ClassName, fault.Message, facts.FaultAddress);
    return;
  }
  // Built apart because ComposeFailureReport needs an empty report and writes its head first; it
  // also adds the final dot.
  TReportText message;
  message.Append("Access violation at address ");
  AppendAddress(message, facts.FaultAddress);
  message.Append(", accessing address ");
  message.AppendHex(reinterpret_cast<uintptr_t>(facts.AccessAddress), 8);
  ComposeFailureReport(report, fault.ClassName, message.View(), facts.FaultAddress);
}

}  // namespace iniedit
