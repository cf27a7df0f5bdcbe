#include "tests/unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "iniedit/exception.h"

using namespace iniedit;

namespace {
constexpr uid_t NobodyId = 65534;
}  // namespace

std::string RunAsNobody(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(pipeEnds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0) _exit(127);
    const std::string result = body();
    const bool sent =
        write(pipeEnds[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    // No destructors or exit handlers: they belong to the parent's test.
    _exit(sent ? 0 : 126);
  }
  close(pipeEnds[1]);
  std::string result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    result.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) ADD_FAILURE() << "waitpid failed: " << std::strerror(errno);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the unprivileged child failed, status " << status;
    return "<child failed>";
  }
  return result;
}

std::string Outcome(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& failure) {
    return std::string(failure.ClassName()) + ": " + failure.Message();
  }
  return "";
}
