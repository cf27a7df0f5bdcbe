// The run-time frame seen from outside: what the built binary writes, in how many
// write calls, and how it ends, when its output fails, when a signal arrives, and
// when start-up fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/packets.h"
#include "tests/process.h"
#include "tests/temp_dir.h"

namespace {

using testing::MatchesRegex;

// The report of an uncaught failure, with any address.
std::string ReportPattern(const std::string& className, const std::string& messageLine) {
  return "Exception " + className + " in module <unknown> at [0-9A-F]{8,}\\.\n" + messageLine +
         "\n";
}

// A packet socket pair whose one end becomes a descriptor of the child: every write
// call of the child arrives as one packet, so the packets count the calls.
class TPacketCatcher {
 public:
  TPacketCatcher() {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, Ends) != 0) ADD_FAILURE() << "socketpair failed";
  }
  ~TPacketCatcher() {
    close(Ends[0]);
    if (Ends[1] >= 0) close(Ends[1]);
  }
  TPacketCatcher(const TPacketCatcher&) = delete;
  TPacketCatcher& operator=(const TPacketCatcher&) = delete;

  int ChildEnd() const { return Ends[1]; }

  // Every packet, once the child has ended. Requires: the child was started.
  std::vector<std::string> Packets() {
    close(Ends[1]);
    Ends[1] = -1;
    return ReceivePackets(Ends[0]);
  }

 private:
  int Ends[2] = {-1, -1};
};

// Fault signals and SIGQUIT would leave core files behind.
void NoCoreFiles() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

TEST(FrameE2ETest, AFailedMessageLineIsReportedWithItsErrorNumber) {
  struct TRow {
    const char* Name;
    std::function<void()> SetUpOutput;
    int ErrorNumber;
  };
  int readerless[2];
  ASSERT_EQ(pipe(readerless), 0);
  close(readerless[0]);
  const TRow rows[] = {
      {"standard output closed", [] { close(1); }, 9},
      {"standard output full",
       [] {
         const int full = open("/dev/full", O_WRONLY);
         dup2(full, 1);
       },
       28},
      {"a pipe without reader, SIGPIPE ignored",
       [&] {
         signal(SIGPIPE, SIG_IGN);
         dup2(readerless[1], 1);
       },
       32},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TRunOptions options;
    options.CaptureStdout = false;
    options.BeforeExec = row.SetUpOutput;
    const TRunResult result = RunIniedit({}, options);
    EXPECT_THAT(result.Stderr,
                MatchesRegex(ReportPattern(
                    "EInOutError", "I/O error " + std::to_string(row.ErrorNumber) + "\\.")));
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.TermSignal, 0);
  }
  close(readerless[1]);
}

TEST(FrameE2ETest, APipeWithoutReaderEndsTheProcessBySigpipe) {
  int readerless[2];
  ASSERT_EQ(pipe(readerless), 0);
  close(readerless[0]);
  TRunOptions options;
  options.CaptureStdout = false;
  options.BeforeExec = [&] { dup2(readerless[1], 1); };
  const TRunResult result = RunIniedit({}, options);
  close(readerless[1]);
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.TermSignal, SIGPIPE);
}

TEST(FrameE2ETest, AMessageLineGoesOutInWriteCallsOfAtMost128Bytes) {
  struct TRow {
    size_t LineLength;  // without the line feed
    std::vector<size_t> Calls;
  };
  const TRow rows[] = {{127, {128}}, {128, {128, 1}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.LineLength);
    TTempDir dir;
    // A file holding a NUL byte is refused with "Error: Open Ini File " and its path;
    // the name pads the line to the length wanted.
    const std::string prefix = "Error: Open Ini File " + dir.Path() + "/";
    const std::string path = dir.PathOf(std::string(row.LineLength - prefix.size(), 'n'));
    WriteFileBytes(path, std::string("[S]\n\0", 5));
    const std::string line = "Error: Open Ini File " + path + "\n";
    ASSERT_EQ(line.size(), row.LineLength + 1);
    TPacketCatcher catcher;
    TRunOptions options;
    options.CaptureStdout = false;
    options.BeforeExec = [&] { dup2(catcher.ChildEnd(), 1); };
    const TRunResult result = RunIniedit({path, "S", "k", "v"}, options);
    std::vector<std::string> expected;
    size_t start = 0;
    for (const size_t length : row.Calls) {
      expected.push_back(line.substr(start, length));
      start += length;
    }
    EXPECT_EQ(catcher.Packets(), expected);
    EXPECT_EQ(result.Stderr, "iniedit: " + path + ": File holds a NUL byte\n");
    EXPECT_EQ(result.ExitStatus, 1);
  }
}

TEST(FrameE2ETest, TheReportIsOneWriteCallAndItsAddressNamesTheRaisingFunction) {
  TPacketCatcher catcher;
  TRunOptions options;
  options.CaptureStdout = false;
  options.BeforeExec = [&] {
    close(1);
    dup2(catcher.ChildEnd(), 2);
  };
  const TRunResult result = RunIniedit({}, options);
  EXPECT_EQ(result.ExitStatus, 1);
  const std::vector<std::string> packets = catcher.Packets();
  ASSERT_EQ(packets.size(), 1u);
  const std::string& report = packets[0];
  EXPECT_THAT(report, MatchesRegex(ReportPattern("EInOutError", "I/O error 9\\.")));

  const std::string address =
      report.substr(report.find(" at ") + 4, report.find(".\n") - report.find(" at ") - 4);
  TTempDir dir;
  const std::string output = dir.PathOf("addr2line.out");
  const std::string command = "addr2line -f -C -e '" + std::string(IniEditBinary()) + "' 0x" +
                              address + " > '" + output + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "addr2line is not installed";
  const std::string lines = ReadFileBytes(output);
  const std::string function = lines.substr(0, lines.find('\n'));
#if defined(NDEBUG)
  // Optimised, the failure's constructor is part of the function that raises it.
  EXPECT_THAT(function, testing::StartsWith("iniedit::CheckOutput()"));
#else
  EXPECT_THAT(function, testing::StartsWith("iniedit::EInOutError::EInOutError(int)"));
#endif
}

// Asleep with the SIGINT handler installed: start-up is done, and after it a run
// sleeps nowhere but in a call that blocks.
bool Blocked(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  bool asleep = false;
  bool hooked = false;
  while (std::getline(status, line)) {
    if (line.starts_with("State:")) asleep = line.find("S (sleeping)") != std::string::npos;
    if (line.starts_with("SigCgt:")) {
      hooked = (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    }
  }
  return asleep && hooked;
}

// Starts iniedit with args, waits (a bounded wait) until it is blocked, sends it
// signal and collects how it ended.
TRunResult SignalWhenBlocked(const std::vector<std::string>& args, const TRunOptions& options,
                             int signal) {
  TRunningIniedit running = StartIniedit(args, options);
  for (int tries = 0; tries < 20000 && !Blocked(running.Pid()); ++tries) usleep(1000);
  kill(running.Pid(), signal);
  return running.Wait();
}

// A FIFO whose writer (this process) writes nothing and stays: reading it to load
// blocks the run.
struct TFifo {
  TFifo() {
    if (mkfifo(Path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo failed";
    Writer = open(Path.c_str(), O_RDWR | O_CLOEXEC);
    if (Writer < 0) ADD_FAILURE() << "the FIFO cannot be opened";
  }
  ~TFifo() { close(Writer); }
  TTempDir Dir;
  std::string Path = Dir.PathOf("settings.ini");
  int Writer = -1;
};

// While a query is blocked loading: an interrupt is caught by the command's guard,
// which prints its open message, and the process then ends by the interrupt; a
// fault signal is reported and ends the process by itself.
TEST(FrameE2ETest, ASignalWhileLoadingEndsTheProcessByThatSignal) {
  struct TRow {
    const char* Name;
    int Signal;
    bool IgnoredBefore;
    bool OpenMessage;    // the command's "Error: Open Ini File " line, on standard error
    std::string Report;  // standard error otherwise, as a pattern
    int ExitStatus;
    int TermSignal;
  };
  const std::string privileged = ReportPattern("EPrivilege", "Privileged instruction\\.");
  const TRow rows[] = {
      {"SIGINT", SIGINT, false, true, "", -1, SIGINT},
      {"SIGINT ignored before start-up", SIGINT, true, true, "", 1, 0},
      {"SIGQUIT", SIGQUIT, false, true, "", -1, SIGQUIT},
      {"SIGSEGV", SIGSEGV, false, false, privileged, -1, SIGSEGV},
      {"SIGBUS", SIGBUS, false, false, privileged, -1, SIGBUS},
      {"SIGILL", SIGILL, false, false, privileged, -1, SIGILL},
      {"SIGFPE", SIGFPE, false, false,
       ReportPattern("EInvalidOp", "Invalid floating point operation\\."), -1, SIGFPE},
      {"SIGSEGV ignored before start-up", SIGSEGV, true, false, privileged, 1, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TRunOptions options;
    // Leaves the fault signals to the frame in the sanitizer build too.
    options.Environment = {
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1"};
    options.BeforeExec = [&] {
      NoCoreFiles();
      if (row.IgnoredBefore) signal(row.Signal, SIG_IGN);
    };
    const TFifo fifo;
    const TRunResult result =
        SignalWhenBlocked({"--get", fifo.Path, "S", "k"}, options, row.Signal);
    EXPECT_EQ(result.Stdout, "");
    if (row.OpenMessage) {
      EXPECT_EQ(result.Stderr, "Error: Open Ini File " + fifo.Path + "\n");
    } else {
      EXPECT_THAT(result.Stderr, MatchesRegex(row.Report));
    }
    EXPECT_EQ(result.ExitStatus, row.ExitStatus);
    EXPECT_EQ(result.TermSignal, row.TermSignal);
  }
}

TEST(FrameE2ETest, AnInterruptWhileAMessageIsWrittenIsReportedThenEndsByItsSignal) {
  struct TRow {
    const char* Name;
    bool IgnoredBefore;
    int ExitStatus;
    int TermSignal;
  };
  const TRow rows[] = {
      {"SIGINT", false, -1, SIGINT},
      {"SIGINT ignored before start-up", true, 1, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A pipe that is full and never read: the message's write blocks in it.
    int full[2];
    ASSERT_EQ(pipe2(full, O_NONBLOCK), 0);
    const std::string filler(4096, 'f');
    while (write(full[1], filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(fcntl(full[1], F_SETFL, 0), 0);
    TRunOptions options;
    options.CaptureStdout = false;
    options.BeforeExec = [&] {
      dup2(full[1], 1);
      if (row.IgnoredBefore) signal(SIGINT, SIG_IGN);
    };
    const TRunResult result = SignalWhenBlocked({}, options, SIGINT);
    close(full[0]);
    close(full[1]);
    EXPECT_THAT(result.Stderr, MatchesRegex(ReportPattern("EControlC", "Control-C hit\\.")));
    EXPECT_EQ(result.ExitStatus, row.ExitStatus);
    EXPECT_EQ(result.TermSignal, row.TermSignal);
  }
}

TEST(FrameE2ETest, AnInterruptWhileWaitingForTheLockEndsTheWaitAtOnce) {
  TTempDir dir;
  const std::string path = dir.PathOf("settings.ini");
  WriteFileBytes(path, "[S]\nk=old\n");
  const int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const TRunResult result = SignalWhenBlocked({path, "S", "k", "v"}, {}, SIGINT);
  close(held);
  // Had the wait gone on to its end, the message would be the lock's.
  EXPECT_EQ(result.Stdout, "Error: Open Ini File " + path + "\n");
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.TermSignal, SIGINT);
  EXPECT_EQ(ReadFileBytes(path), "[S]\nk=old\n");
}

// Makes every call of the system call number fail with EPERM, as a seccomp filter.
void RefuseSystemCall(int number) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(number), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    _exit(125);
  }
}

// Start-up fails when a signal cannot be hooked, and when /dev/null cannot be
// opened in place of a closed standard descriptor (which the file would otherwise
// take).
TEST(FrameE2ETest, AStartUpFailureEndsAsRunTimeError230) {
#if defined(INIEDIT_SANITIZED)
  GTEST_SKIP() << "the address sanitizer cannot start without sigaction and open";
#endif
  const struct {
    const char* Name;
    int Refused;
    bool InputClosed;
  } rows[] = {
      {"sigaction refused", SYS_rt_sigaction, false},
      {"standard input closed, opening refused", SYS_openat, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TTempDir dir;
    TRunOptions options;
    options.BeforeExec = [&] {
      if (row.InputClosed) close(0);
      RefuseSystemCall(row.Refused);
    };
    const TRunResult result = RunIniedit({dir.PathOf("a.ini"), "S", "k", "v"}, options);
    if (result.ExitStatus == 125 && result.Stderr.empty()) GTEST_SKIP() << "no seccomp here";
    if (result.ExitStatus == 127) GTEST_SKIP() << "a dynamic loader cannot start without open";
    EXPECT_EQ(result.Stdout, "");
    EXPECT_THAT(result.Stderr, MatchesRegex("Runtime error 230 at [0-9A-F]{8}\n"));
    EXPECT_EQ(result.ExitStatus, 230);
    EXPECT_FALSE(std::ifstream(dir.PathOf("a.ini")).good());
  }
}

// Start-up leaves the locale to be selected when something first needs it, and an
// edit needs nothing of it: under a UTF-8 locale (LANG the only locale variable)
// the run opens no locale file and no character-set module.
TEST(FrameE2ETest, AnEditUnderAUtf8LocaleOpensNoLocaleFile) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  const std::string trace = dir.PathOf("opened.trace");
  WriteFileBytes(path, "[S]\nk=v\n");
  const char* inherited = std::getenv("PATH");
  const std::string searchPath =
      "PATH=" + std::string(inherited != nullptr ? inherited : "/usr/bin:/bin");
  TRunOptions options;
  // env -i: LANG becomes the only locale variable. LeakSanitizer, in a sanitized
  // build, cannot work under a tracer.
  options.Wrapper = {"env",    "-i", searchPath, "LANG=C.UTF-8", "ASAN_OPTIONS=detect_leaks=0",
                     "strace", "-f", "-qq",      "-e",           "trace=open,openat,openat2",
                     "-o",     trace};
  const TRunResult result = RunIniedit({path, "S", "k", "w"}, options);
  if (result.ExitStatus == 127) GTEST_SKIP() << "no strace";
  ExpectSuccess(result);
  EXPECT_EQ(ReadFileBytes(path), "[S]\nk=w\n\n");

  // Each traced call names the path it opened first, in quotes.
  std::vector<std::string> opened;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const size_t start = line.find('"');
    if (start == std::string::npos) continue;
    opened.push_back(line.substr(start + 1, line.find('"', start + 1) - start - 1));
  }
  // The file itself shows that the trace saw the run's opens.
  EXPECT_THAT(opened, testing::Contains(path));
  EXPECT_THAT(opened, testing::Each(testing::Not(testing::AnyOf(testing::HasSubstr("locale"),
                                                                testing::HasSubstr("gconv")))));
}

}  // namespace
