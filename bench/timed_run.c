/* timed_run LIMIT COMMAND [ARGUMENT...]: runs COMMAND once and prints, on one line,
 *   WALL_NS PEAK_KB USER_US SYSTEM_US STATUS
 * the wall time from just before the start to the end, the peak resident memory
 * (getrusage's maxrss of the child), the CPU time in user and system mode, and how
 * it ended: its exit status, "signal-N", or "timeout" when it ran past LIMIT
 * seconds and was killed. The command's standard output is discarded (the tools
 * measured print nothing worth keeping on success); its standard error is kept,
 * so that a failure shows why.
 *
 * posix_spawn starts the command without copying this process's memory, so the
 * measured time is the command's own plus a start that costs the same for every
 * tool. Exit status 1 when the command cannot be started at all. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

/* Set by the alarm; wait4 then returns EINTR, as the handler is installed without
 * SA_RESTART. */
static volatile sig_atomic_t TimedOut = 0;

static void OnAlarm(int signalNumber) {
  (void)signalNumber;
  TimedOut = 1;
}

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static long long Microseconds(struct timeval time) {
  return (long long)time.tv_sec * 1000000LL + time.tv_usec;
}

int main(int argc, char** argv) {
  char* end = NULL;
  long limit = argc >= 3 ? strtol(argv[1], &end, 10) : 0;
  if (argc < 3 || *end != '\0' || limit <= 0) {
    fputs("usage: timed_run LIMIT_SECONDS COMMAND [ARGUMENT...]\n", stderr);
    return 1;
  }
  struct sigaction alarmAction;
  memset(&alarmAction, 0, sizeof alarmAction);
  alarmAction.sa_handler = OnAlarm;
  sigaction(SIGALRM, &alarmAction, NULL);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  const long long start = NowNs();
  pid_t child;
  const int spawnError = posix_spawnp(&child, argv[2], &actions, NULL, argv + 2, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) {
    fprintf(stderr, "timed_run: cannot start %s: %s\n", argv[2], strerror(spawnError));
    return 1;
  }
  alarm((unsigned)limit);
  int status = 0;
  int killed = 0;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("timed_run: wait4");
      return 1;
    }
    if (TimedOut && !killed) killed = kill(child, SIGKILL) == 0;
  }
  const long long wall = NowNs() - start;
  alarm(0);

  printf("%lld %ld %lld %lld ", wall, usage.ru_maxrss, Microseconds(usage.ru_utime),
         Microseconds(usage.ru_stime));
  if (killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
    puts("timeout");
  } else if (WIFSIGNALED(status)) {
    printf("signal-%d\n", WTERMSIG(status));
  } else {
    printf("%d\n", WEXITSTATUS(status));
  }
  return 0;
}
