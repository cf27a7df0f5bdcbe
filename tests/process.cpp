/*
 * Runs the iniedit binary by fork and exec and gathers its output and ending for tests to check.
 * StartIniedit builds the pipes, arguments and environment before the fork, then hands the child's
 * pid and the pipes' read ends to TRunningIniedit. Wait drains those pipes to their end and only
 * then reaps the child, so it is called once per started run. The Expect functions compare the
 * collected TRunResult.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <stdexcept>

namespace {
constexpr uid_t NobodyId = 65534;

// Reads everything from the two descriptors until both reach their end.
void Drain(int stdoutFd, int stderrFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{stdoutFd, POLLIN, 0}, {stderrFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  // Counts the streams still to finish: with CaptureStdout false, stdoutFd is -1, the count starts
  // at 1, and poll skips the negative entry.
  int open = (stdoutFd >= 0) + (stderrFd >= 0);
  if (stdoutFd < 0) fds[0].fd = -1;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, since a closed pipe may report POLLHUP without POLLIN; the read
      // then returns 0 and retires the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}
}  // namespace

const char* IniEditBinary() { return INIEDIT_BINARY; }

TRunningIniedit StartIniedit(const std::vector<std::string>& args, const TRunOptions& options) {
  int outPipe[2] = {-1, -1};
  int errPipe[2];
  // Close-on-exec keeps these ends out of other children, whose copies of a write end would delay
  // end of file. The copies that dup2 makes below lose the flag and survive exec.
  if ((options.CaptureStdout && pipe2(outPipe, O_CLOEXEC) != 0) || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int inPipe[2] = {-1, -1};
  if (options.Stdin) {
    // The whole text goes into the pipe before the child starts, so nobody has to
    // feed it; a text that the pipe cannot hold fails here rather than hang.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || fcntl(inPipe[1], F_SETFL, O_NONBLOCK) != 0) {
      throw std::runtime_error("pipe failed");
    }
    // With a 64 KiB pipe, 70000 bytes are written only in part, so the counts differ and this
    // throws. Closing the write end lets the child see end of file after the text.
    const ssize_t written = write(inPipe[1], options.Stdin->data(), options.Stdin->size());
    close(inPipe[1]);
    if (written != static_cast<ssize_t>(options.Stdin->size())) {
      close(inPipe[0]);
      throw std::runtime_error("standard input does not fit in a pipe");
    }
  }
  std::vector<char*> argv;
  for (const std::string& arg : options.Wrapper) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(const_cast<char*>(IniEditBinary()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  environment.insert(environment.end(), options.Environment.begin(), options.Environment.end());
  std::vector<char*> envp;
  // Pointers are taken only once environment is complete, because growing the vector could move
  // its strings.
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (options.Stdin) dup2(inPipe[0], 0);
    if (options.CaptureStdout) dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // A test runner may ignore or block signals; the child starts from the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (!options.WorkDir.empty() && chdir(options.WorkDir.c_str()) != 0) _exit(127);
    // Groups go first and the user last: after setuid the process could no longer change its
    // groups.
    if (options.Unprivileged &&
        (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)) {
      _exit(127);
    }
    if (options.BeforeExec) options.BeforeExec();
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  if (options.Stdin) close(inPipe[0]);
  if (options.CaptureStdout) close(outPipe[1]);
  // Drain would never see the end of a stream while the parent itself held a write end.
  close(errPipe[1]);
  TRunningIniedit running;
  running.ChildPid = pid;
  running.StdoutFd = outPipe[0];
  running.StderrFd = errPipe[0];
  return running;
}

TRunResult TRunningIniedit::Wait() {
  TRunResult result;
  // Draining comes before waitpid because a child blocked on a full pipe would never exit.
  Drain(StdoutFd, StderrFd, result.Stdout, result.Stderr);
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(ChildPid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) ADD_FAILURE() << "waitpid failed: " << std::strerror(errno);
  // A run killed by SIGKILL keeps ExitStatus -1 and gets TermSignal 9.
  if (WIFEXITED(status)) {
    result.ExitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.TermSignal = WTERMSIG(status);
  }
  return result;
}

TRunResult RunIniedit(const std::vector<std::string>& args, const TRunOptions& options) {
  return StartIniedit(args, options).Wait();
}

void ExpectSuccess(const TRunResult& result) {
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 0);
}

void ExpectReport(const TRunResult& result, const std::string& failureClass,
                  const std::string& message, const std::string& path, const std::string& reason) {
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.ExitStatus, 1);
  // The group takes everything after the two report lines, newlines included, so unexpected extra
  // output fails the comparison below.
  const std::regex report("Exception " + failureClass + " in module [^\n]* at [0-9A-Fa-f]+\\.\n" +
                          message + "\\.\n([^]*)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(result.Stderr, parts, report)) << result.Stderr;
  EXPECT_EQ(parts[1].str(), reason.empty() ? "" : "iniedit: " + path + ": " + reason + "\n");
}
