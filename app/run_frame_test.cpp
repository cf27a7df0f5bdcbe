#include "app/run_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "app/interrupts.h"
#include "app/output_check.h"
#include "files/process_end.h"

namespace iniedit {

namespace {

void SayEnded() noexcept { [[maybe_unused]] const ssize_t written = write(2, "ended\n", 6); }

TEST(EndProcessDeathTest, RunsTheProcessEndActionsThenExitsWithTheStatus) {
  EXPECT_EXIT(
      {
        RegisterProcessEndAction(SayEnded);
        ExitStatus = 3;
        EndProcess();
      },
      testing::ExitedWithCode(3), "^ended\n$");
}

TEST(EndProcessDeathTest, EndsByTheSignalOfTheFailureInHand) {
  EXPECT_EXIT(
      {
        try {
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
        RegisterProcessEndAction(SayEnded);
        RecordInterrupt(SIGINT);
        EndProcess();
      },
      testing::KilledBySignal(SIGINT), "^ended\n$");
}

}  // namespace

}  // namespace iniedit
