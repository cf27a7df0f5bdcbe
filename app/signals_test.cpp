/*
 * Exercises the hooks on the process's real signals. The fixture hooks before a test and unhooks
 * after it, while the unhooking test sets and restores dispositions itself. Faults end the
 * process, so they are provoked in EXPECT_EXIT children, whose report and way of ending are
 * matched.
 */
#include "app/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "app/interrupts.h"

namespace iniedit {

namespace {

void Ignore(int) {}

// Writes to an address that no process has mapped.
void WriteToLowAddress() {
  // Being volatile, the address is not a constant to the compiler, which must emit the write; 16
  // is the 00000010 in the expected reports.
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// Hooks the signals for one test and gives them back after it.
class SignalsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(HookSignals()); }
  void TearDown() override {
    UnhookSignals();
    // Unhooking does not clear a recorded interrupt, which would otherwise reach the next test.
    TakePendingInterrupt();
  }
};

TEST_F(SignalsTest, InterruptsAreRecordedAndRaisedLater) {
  raise(SIGQUIT);  // would end the process without the frame's handler
  raise(SIGINT);
  // Of the two recorded signals SIGQUIT is raised, and that one raise leaves nothing pending.
  EXPECT_THROW(RaisePendingInterrupt(), EQuit);
  EXPECT_NO_THROW(RaisePendingInterrupt());
}

TEST_F(SignalsTest, InterruptHandlersRestartNoCallAndHoldEachOtherOff) {
  struct sigaction current {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &current), 0);
  EXPECT_EQ(current.sa_flags & SA_RESTART, 0);
  EXPECT_TRUE(sigismember(&current.sa_mask, SIGINT));
  EXPECT_TRUE(sigismember(&current.sa_mask, SIGQUIT));
}

TEST(SignalsUnhookTest, GivesBackTheEarlierDispositionOnlyWhereTheFramesHandlerStayed) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction earlierQuit {};
  struct sigaction earlierInt {};
  ASSERT_EQ(sigaction(SIGQUIT, &ignore, &earlierQuit), 0);
  ASSERT_EQ(sigaction(SIGINT, nullptr, &earlierInt), 0);
  ASSERT_TRUE(HookSignals());
  struct sigaction other {};
  other.sa_handler = Ignore;
  // Replaces the frame's SIGINT handler after hooking, so UnhookSignals must leave this signal
  // alone.
  ASSERT_EQ(sigaction(SIGINT, &other, nullptr), 0);
  UnhookSignals();
  struct sigaction current {};
  // One call both reads what UnhookSignals left and restores the disposition from before the test.
  sigaction(SIGQUIT, &earlierQuit, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  sigaction(SIGINT, &earlierInt, &current);
  EXPECT_EQ(current.sa_handler, Ignore);
}

TEST(SignalsDeathTest, AFaultIsReportedAndEndsTheProcessByItsSignal) {
  EXPECT_EXIT(
      {
        HookSignals();
        WriteToLowAddress();
      },
      testing::KilledBySignal(SIGSEGV),
      "^Exception EAccessViolation in module <unknown> at [0-9A-F]{8}\\.\n"
      "Access violation at address [0-9A-F]{8}, accessing address 00000010\\.\n$");
  EXPECT_EXIT(
      {
        HookSignals();
        __builtin_trap();
      },
      testing::KilledBySignal(SIGILL),
      "^Exception EPrivilege in module <unknown> at [0-9A-F]{8}\\.\nPrivileged instruction\\.\n$");
}

TEST(SignalsDeathTest, AFaultIgnoredBeforeEndsWithStatus1) {
  // HookSignals saves the ignoring disposition, and ReportFault finds it there and calls _exit(1)
  // after writing the report.
  EXPECT_EXIT(
      {
        signal(SIGSEGV, SIG_IGN);
        HookSignals();
        WriteToLowAddress();
      },
      testing::ExitedWithCode(1),
      "^Exception EAccessViolation in module <unknown> at [0-9A-F]{8}\\.\n"
      "Access violation at address [0-9A-F]{8}, accessing address 00000010\\.\n$");
}

}  // namespace

}  // namespace iniedit
