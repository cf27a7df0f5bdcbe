#include "tests/traced_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <memory>

void TraceMe() { ptrace(PTRACE_TRACEME, 0, nullptr, nullptr); }

void SignalAtCall(pid_t pid, const TCallTest& test, int signal) {
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);  // stopped at its exec
  ASSERT_TRUE(WIFSTOPPED(status));
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool sent = false;
  int passOn = 0;
  for (;;) {
    // A run that was sent SIGKILL may be gone already.
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, passOn) != 0) {
      ASSERT_EQ(errno, ESRCH);
      return;
    }
    passOn = 0;
    siginfo_t event = {};
    ASSERT_EQ(waitid(P_PID, pid, &event, WEXITED | WSTOPPED | WNOWAIT), 0);
    if (event.si_code == CLD_EXITED || event.si_code == CLD_KILLED || event.si_code == CLD_DUMPED) {
      return;
    }
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      if (WSTOPSIG(status) != SIGTRAP) passOn = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call = {};
    ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call);
    if (!sent && test(pid, call)) {
      kill(pid, signal);
      sent = true;
    }
  }
}

TCallTest AfterFirstWriteInto(const std::string& directory) {
  const std::string prefix = std::filesystem::canonical(directory).string() + "/";
  auto writing = std::make_shared<bool>(false);
  return [prefix, writing](pid_t pid, const __ptrace_syscall_info& call) {
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
      const auto number = static_cast<long>(call.entry.nr);
      std::error_code ignored;
      *writing =
          (number == SYS_write || number == SYS_pwrite64) &&
          std::filesystem::read_symlink(
              "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(call.entry.args[0]), ignored)
              .string()
              .starts_with(prefix);
      return false;
    }
    return call.op == PTRACE_SYSCALL_INFO_EXIT && *writing;
  };
}

TCallTest AtEntryOf(long number) {
  return [number](pid_t, const __ptrace_syscall_info& call) {
    return call.op == PTRACE_SYSCALL_INFO_ENTRY && static_cast<long>(call.entry.nr) == number;
  };
}

TCallTest AtEntryOfCall(int count) {
  auto entries = std::make_shared<int>(0);
  return [count, entries](pid_t, const __ptrace_syscall_info& call) {
    return call.op == PTRACE_SYSCALL_INFO_ENTRY && ++*entries == count;
  };
}
