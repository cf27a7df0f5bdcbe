/*
 * Runs EndProcess in child processes and checks whether each ends with ExitStatus or by a signal.
 */
#include "app/run_frame.h"

#include <gtest/gtest.h>

#include <csignal>

#include "app/interrupts.h"
#include "app/output_check.h"

namespace iniedit {

namespace {

TEST(EndProcessDeathTest, ExitsWithTheStatus) {
  EXPECT_EXIT(
      {
        ExitStatus = 3;
        EndProcess();
      },
      testing::ExitedWithCode(3), "");
}

TEST(EndProcessDeathTest, EndsByTheSignalOfTheFailureInHand) {
  EXPECT_EXIT(
      {
        try {
          // Raising uses up the pending interrupt, so the signal that ends the child must come
          // from the EExternal still being handled.
          RecordInterrupt(SIGINT);
          RaisePendingInterrupt();
        } catch (const EExternal&) {
          ExitStatus = 1;
          EndProcess();
        }
      },
      testing::KilledBySignal(SIGINT), "");
  // A failure raised while the first is handled takes its place.
  EXPECT_EXIT(
      {
        try {
          try {
            RecordInterrupt(SIGINT);
            RaisePendingInterrupt();
          } catch (const EExternal&) {
            // This newer failure carries no signal and the interrupt is already used up, so
            // EndProcess gets 0 from both sources and exits with 1.
            throw EInOutError(9);
          }
        } catch (const Exception&) {
          ExitStatus = 1;
          EndProcess();
        }
      },
      testing::ExitedWithCode(1), "");
}

TEST(EndProcessDeathTest, EndsByAnInterruptThatNoSafePointRaised) {
  EXPECT_EXIT(
      {
        RecordInterrupt(SIGINT);
        EndProcess();
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace

}  // namespace iniedit
