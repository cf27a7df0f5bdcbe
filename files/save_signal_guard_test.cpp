#include "files/save_signal_guard.h"

#include <gtest/gtest.h>

namespace iniedit {

namespace {

bool Blocked(int signal) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

void (*FileSizeHandler())(int) {
  struct sigaction action = {};
  sigaction(SIGXFSZ, nullptr, &action);
  return action.sa_handler;
}

void CountSignal(int) {}

TEST(TSaveSignalGuardTest, HoldsInterruptsAndIgnoresFileSizeSignalsUntilReleased) {
  const int interrupts[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  sigset_t usr;
  sigemptyset(&usr);
  sigaddset(&usr, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr, nullptr);  // already blocked before: must stay so
  struct sigaction own = {};
  own.sa_handler = CountSignal;
  struct sigaction saved = {};
  sigaction(SIGXFSZ, &own, &saved);
  {
    const TSaveSignalGuard guard;
    for (const int signal : interrupts) EXPECT_TRUE(Blocked(signal)) << signal;
    EXPECT_EQ(FileSizeHandler(), SIG_IGN);
  }
  for (const int signal : interrupts) EXPECT_FALSE(Blocked(signal)) << signal;
  EXPECT_TRUE(Blocked(SIGUSR1));
  EXPECT_EQ(FileSizeHandler(), &CountSignal);
  sigaction(SIGXFSZ, &saved, nullptr);
  sigprocmask(SIG_UNBLOCK, &usr, nullptr);
}

}  // namespace

}  // namespace iniedit
