#include "files/save_signal_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/temp_dir.h"

namespace iniedit {

namespace {

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

bool Pending(int signal) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, signal) == 1;
}

void (*FileSizeHandler())(int) {
  struct sigaction action = {};
  sigaction(SIGXFSZ, nullptr, &action);
  return action.sa_handler;
}

// Every signal but the faults' is held back, and only in the calling thread: the
// dispositions that other threads see stay. A write past the file-size limit
// fails instead of ending the process, and its SIGXFSZ is gone with the guard.
TEST(TSaveSignalGuardTest, HoldsEverySignalButFaultsInThisThreadOnly) {
  const int held[] = {SIGINT,  SIGQUIT, SIGTERM,   SIGHUP,  SIGALRM, SIGUSR1, SIGUSR2,
                      SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGXFSZ, SIGCHLD};
  const int faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
  sigset_t usr;
  sigemptyset(&usr);
  sigaddset(&usr, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr, nullptr);  // already blocked before: must stay so
  const TTempDir dir;
  const int file = open(dir.PathOf("f").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  {
    const TSaveSignalGuard guard;
    for (const int signal : held) EXPECT_TRUE(Blocked(signal)) << signal;
    for (const int signal : faults) EXPECT_FALSE(Blocked(signal)) << signal;
    EXPECT_EQ(FileSizeHandler(), SIG_DFL);
    rlimit lowered = saved;
    lowered.rlim_cur = 2;
    setrlimit(RLIMIT_FSIZE, &lowered);
    EXPECT_EQ(write(file, "abc", 3), 2);
    EXPECT_EQ(write(file, "c", 1), -1);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(Pending(SIGXFSZ));
  }
  close(file);
  for (const int signal : held) EXPECT_EQ(Blocked(signal), signal == SIGUSR1) << signal;
  EXPECT_FALSE(Pending(SIGXFSZ));
  pthread_sigmask(SIG_UNBLOCK, &usr, nullptr);
}

}  // namespace

}  // namespace iniedit
