// Test support: runs the built iniedit binary as a child process and collects what
// a user would see: standard output, standard error, and how the process ended.
//
// Calling sequence: RunIniedit for a run to completion; or StartIniedit, act on the
// running child (send a signal, start others), then TRunningIniedit::Wait.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TRunOptions {
  std::string WorkDir;        // the child's working directory; empty: inherited
  bool Unprivileged = false;  // run as user and group 65534 (nobody), no groups
  // Extra variables for the child's environment, as NAME=VALUE.
  std::vector<std::string> Environment;
  // Runs in the child after its descriptors are set up, just before exec: set a
  // limit, change a signal disposition, close a descriptor. Must only make
  // async-signal-safe calls.
  std::function<void()> BeforeExec;
  // When false, the child's standard output is left to BeforeExec instead of a pipe.
  bool CaptureStdout = true;
  // A program, found in PATH, and its arguments, that runs the binary: the binary
  // and its arguments follow these (strace with its options, say).
  std::vector<std::string> Wrapper;
  // What the child reads on standard input, through a pipe that holds it whole (at
  // most 64 KiB); none: the test's own standard input.
  std::optional<std::string> Stdin;
};

struct TRunResult {
  std::string Stdout;
  std::string Stderr;
  int ExitStatus = -1;  // -1 when ended by a signal
  int TermSignal = 0;   // 0 when it exited
};

class TRunningIniedit {
 public:
  // Collects the child's output until it ends, then its status.
  TRunResult Wait();
  pid_t Pid() const { return ChildPid; }

  pid_t ChildPid = -1;
  int StdoutFd = -1;
  int StderrFd = -1;
};

// The path of the binary under test.
const char* IniEditBinary();

// Starts the binary with args (the program name is added) and returns at once.
TRunningIniedit StartIniedit(const std::vector<std::string>& args, const TRunOptions& options = {});
// Runs the binary with args to completion.
TRunResult RunIniedit(const std::vector<std::string>& args, const TRunOptions& options = {});

// The run succeeded silently: nothing on standard output or error, exit status 0.
void ExpectSuccess(const TRunResult& result);
// The run failed with the uncaught-failure report of failureClass and message,
// followed by the reason line "iniedit: PATH: REASON" for path and reason (none
// when reason is empty): nothing on standard output, exit status 1.
void ExpectReport(const TRunResult& result, const std::string& failureClass,
                  const std::string& message, const std::string& path = "",
                  const std::string& reason = "");
