/*
 * Feeds made-up fault facts to the classifier and to the report composer, without raising a
 * signal. The first test checks class and message for each combination of signal, trap and status
 * word; the second compares whole reports, one for each branch of ComposeFaultReport.
 */
#include "app/fault_report.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace iniedit {

namespace {

TEST(FaultReportTest, ClassifiesByTrap) {
  struct TRow {
    int Signal;
    int Trap;
    uint16_t FpuStatus;
    std::string_view ClassName;
    std::string_view Message;
  };
  // The status words for trap 16 lose their lowest bit from row to row, 0x3F, 0x3E, 0x3C, 0x38,
  // 0x30, 0x20, so each row shows that the lowest bit left decides while higher ones are still
  // set. 0xFFC0 sets none of the six bits tested, and trap 19 with 0x04 shows that the status is
  // ignored there.
  const TRow rows[] = {
      {SIGSEGV, PageFaultTrap, 0, "EAccessViolation", ""},
      {SIGBUS, PageFaultTrap, 0, "EAccessViolation", ""},
      {SIGILL, OverflowTrap, 0, "EIntOverflow", "Integer overflow"},
      {SIGSEGV, BoundRangeTrap, 0, "ERangeError", "Range check error"},
      {SIGBUS, StackFaultTrap, 0, "EStackOverflow", "Stack overflow"},
      {SIGILL, 6, 0, "EPrivilege", "Privileged instruction"},
      {SIGSEGV, 13, 0, "EPrivilege", "Privileged instruction"},
      {SIGSEGV, NoTrap, 0, "EPrivilege", "Privileged instruction"},
      {SIGFPE, DivideErrorTrap, 0, "EDivByZero", "Division by zero"},
      {SIGFPE, FloatingPointErrorTrap, 0x3F, "EInvalidOp", "Invalid floating point operation"},
      {SIGFPE, FloatingPointErrorTrap, 0x3E, "EUnderflow", "Floating point underflow"},
      {SIGFPE, FloatingPointErrorTrap, 0x3C, "EZeroDivide", "Floating point division by zero"},
      {SIGFPE, FloatingPointErrorTrap, 0x38, "EOverflow", "Floating point overflow"},
      {SIGFPE, FloatingPointErrorTrap, 0x30, "EUnderflow", "Floating point underflow"},
      {SIGFPE, FloatingPointErrorTrap, 0x20, "EInvalidOp", "Invalid floating point operation"},
      {SIGFPE, FloatingPointErrorTrap, 0xFFC0, "EExternalException", "External exception FF"},
      {SIGFPE, 19, 0x04, "EInvalidOp", "Invalid floating point operation"},
      {SIGFPE, NoTrap, 0, "EInvalidOp", "Invalid floating point operation"},
  };
  for (const TRow& row : rows) {
    // The status appears in decimal in the trace: 0x3E reads as 62.
    SCOPED_TRACE(testing::Message()
                 << "signal " << row.Signal << " trap " << row.Trap << " status " << row.FpuStatus);
    const TFaultClass fault = ClassifyFault(row.Signal, row.Trap, row.FpuStatus);
    EXPECT_EQ(fault.ClassName, row.ClassName);
    EXPECT_EQ(fault.Message, row.Message);
  }
}

TEST(FaultReportTest, ComposesTheReport) {
  // The expected text relies on this address lying outside the executable's code, where
  // ShownAddress leaves it unchanged.
  const auto faultAt = reinterpret_cast<const void*>(uintptr_t{0x7F00DEADBEEF});
  struct TRow {
    TFaultFacts Facts;
    std::string Expected;
  };
  // The access address 0x10 shows the padding to eight digits, 00000010.
  const TRow rows[] = {
      {{SIGSEGV, PageFaultTrap, 0, faultAt, reinterpret_cast<const void*>(0x10)},
       "Exception EAccessViolation in module <unknown> at 7F00DEADBEEF.\n"
       "Access violation at address 7F00DEADBEEF, accessing address 00000010.\n"},
      {{SIGFPE, DivideErrorTrap, 0, faultAt, nullptr},
       "Exception EDivByZero in module <unknown> at 7F00DEADBEEF.\nDivision by zero.\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Expected);
    // Each row needs a fresh report, since composing appends to what the buffer holds.
    TReportText report;
    ComposeFaultReport(report, row.Facts);
    EXPECT_EQ(report.View(), row.Expected);
  }
}

}  // namespace

}  // namespace iniedit
