#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "tests/process.h"
#include "tests/record_lock.h"
#include "tests/stress_trials.h"
#include "tests/temp_dir.h"
#include "tests/traced_run.h"

namespace {

constexpr uid_t Nobody = 65534;

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// Makes an empty directory at path, removing what was there, with mode (sticky
// and open to all, say) and owner; whether it was made.
bool MakeDirectoryAnew(const std::string& path, mode_t mode, uid_t owner) {
  std::filesystem::remove_all(path);
  return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0 &&
         chown(path.c_str(), owner, owner) == 0;
}

class FileAccessE2ETest : public ::testing::Test {
 protected:
  void SetUp() override { chmod(Dir.Path().c_str(), 0755); }

  TTempDir Dir;
  const std::string Path = Dir.PathOf("a.ini");
};

// Run as nobody in a directory that nobody may not write.
TEST_F(FileAccessE2ETest, PermissionsDecideWhatLoadsAndSaves) {
  const std::string old = "[S]\nk=v\n\n";
  const struct {
    std::string Name;
    mode_t Mode;  // 0: no file
    bool OwnedByNobody;
    std::string Stdout;
    std::string FailureClass;  // of the report on standard error, if any
    std::string FileAfter;     // "-" when there must be no file
  } rows[] = {
      {"read-only file", 0644, false, "", "EFCreateError", old},
      {"write-only file", 0222, false, "Error: Open Ini File ", "", old},
      {"writable file in a closed directory", 0644, true, "", "", "[S]\nk=v\nn=1\n\n"},
      {"missing file in a closed directory", 0, false, "", "EFCreateError", "-"},
  };
  const std::string denied = "iniedit: " + Path + ": Permission denied\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    unlink(Path.c_str());
    ino_t inode = 0;
    if (row.Mode != 0) {
      WriteFileBytes(Path, old);
      chmod(Path.c_str(), row.Mode);
      if (row.OwnedByNobody) chown(Path.c_str(), Nobody, Nobody);
      inode = StatOf(Path).st_ino;
    }
    TRunOptions options;
    options.Unprivileged = true;
    const TRunResult result = RunIniedit({Path, "S", "n", "1"}, options);
    if (!row.FailureClass.empty()) {
      ExpectReport(result, row.FailureClass, "Cannot create file " + Path, Path,
                   "Permission denied");
    } else if (!row.Stdout.empty()) {
      EXPECT_EQ(result.Stdout, row.Stdout + Path + "\n");
      EXPECT_EQ(result.Stderr, denied);
      EXPECT_EQ(result.ExitStatus, 1);
    } else {
      ExpectSuccess(result);
    }
    if (row.FileAfter == "-") {
      EXPECT_FALSE(Exists(Path));
    } else {
      EXPECT_EQ(ReadFileBytes(Path), row.FileAfter);
      EXPECT_EQ(StatOf(Path).st_ino, inode);
    }
  }
}

TEST_F(FileAccessE2ETest, NewFilesGetTheirModeLessTheUmask) {
  const struct {
    mode_t Umask;
    mode_t Mode;
  } rows[] = {{022, 0644}, {077, 0600}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Umask);
    unlink(Path.c_str());
    TRunOptions options;
    const mode_t mask = row.Umask;
    options.BeforeExec = [mask] { umask(mask); };
    ExpectSuccess(RunIniedit({Path, "S", "k", "v"}, options));
    EXPECT_EQ(ReadFileBytes(Path), "[S]\nk=v\n\n");
    EXPECT_EQ(StatOf(Path).st_mode & 07777, row.Mode);
  }
}

// Through a symbolic link the file it names is rewritten in place (a hard link
// sees it, the mode stays); a dangling link gets its file created.
TEST_F(FileAccessE2ETest, LinksAreFollowedAndKept) {
  const std::string hard = Dir.PathOf("hard.ini");
  const std::string soft = Dir.PathOf("soft.ini");
  const std::string dangling = Dir.PathOf("dangling.ini");
  const std::string target = Dir.PathOf("target.ini");
  WriteFileBytes(Path, "[S]\nk=v\n");
  chmod(Path.c_str(), 0600);
  link(Path.c_str(), hard.c_str());
  symlink(Path.c_str(), soft.c_str());
  symlink(target.c_str(), dangling.c_str());
  const ino_t inode = StatOf(Path).st_ino;

  ExpectSuccess(RunIniedit({soft, "S", "n", "1"}));
  ExpectSuccess(RunIniedit({dangling, "T", "k", "v"}));

  EXPECT_EQ(ReadFileBytes(hard), "[S]\nk=v\nn=1\n\n");
  EXPECT_EQ(StatOf(Path).st_ino, inode);
  EXPECT_EQ(StatOf(Path).st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFileBytes(target), "[T]\nk=v\n\n");
  for (const std::string& link : {soft, dangling}) {
    struct stat status = {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
  }
}

// SIGXFSZ stays at its default (ending the process) in the child: the save must
// not let it through, and must put the file back.
TEST_F(FileAccessE2ETest, FileSizeLimitLeavesTheFileWhole) {
  const std::string old = "[S]\nkey=value\n\n";
  const struct {
    std::string Name;
    bool Exists;
    rlim_t Limit;
  } rows[] = {
      {"limit inside the growth", true, old.size() + 4},
      {"no size allowed", true, 0},
      {"created file", false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    unlink(Path.c_str());
    if (row.Exists) WriteFileBytes(Path, old);
    TRunOptions options;
    const rlim_t limit = row.Limit;
    options.BeforeExec = [limit] {
      const rlimit lowered = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &lowered);
    };
    ExpectReport(RunIniedit({Path, "S", "another", "value"}, options), "EWriteError",
                 "Stream write error", Path, "File too large");
    if (row.Exists) {
      EXPECT_EQ(ReadFileBytes(Path), old);
    } else {
      EXPECT_FALSE(Exists(Path));
    }
  }
}

// With standard error closed, the file opened next would take its number, and the
// report of the failed save would be appended to the file.
TEST_F(FileAccessE2ETest, ReportWithStandardErrorClosedStaysOutOfTheFile) {
  const std::string old = "[S]\nkey=value\n\n";
  WriteFileBytes(Path, old);
  TRunOptions options;
  options.BeforeExec = [] {
    // Room for the report, none for the new text.
    const rlimit lowered = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lowered);
    close(2);
  };
  const TRunResult result = RunIniedit({Path, "S", "large", std::string(8000, 'v')}, options);
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 1);
  EXPECT_EQ(ReadFileBytes(Path), old);
}

// A small file system of its own, in a mount namespace of this test process that
// the runs inherit, so that nothing outlives the test.
TEST_F(FileAccessE2ETest, FullFileSystemLeavesTheFileWhole) {
  const std::string mountPoint = Dir.PathOf("small");
  mkdir(mountPoint.c_str(), 0755);
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a file system here";
  }
  const std::string path = mountPoint + "/a.ini";
  const std::string old = "[S]\nkey=value\n\n";
  WriteFileBytes(path, old);
  {
    const int filler = open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);
  }
  const std::string large(16384, 'v');
  ExpectReport(RunIniedit({path, "S", "large", large}), "EWriteError", "Stream write error", path,
               "No space left on device");
  EXPECT_EQ(ReadFileBytes(path), old);
  ExpectReport(RunIniedit({mountPoint + "/new.ini", "S", "large", large}), "EWriteError",
               "Stream write error", mountPoint + "/new.ini", "No space left on device");
  EXPECT_FALSE(Exists(mountPoint + "/new.ini"));
  umount(mountPoint.c_str());
}

std::string KeyOfRun(int run) { return std::string("k").append(std::to_string(run)); }
std::string ValueOfRun(int run) { return std::to_string(run); }

// 32 runs at once, each adding its own key: they take turns, so every key lands
// and what the file held before stays. A file is replaced by each save, so most
// runs wait on a file that is no longer the path's when they get their turn; a
// hard-linked one is rewritten in place.
TEST_F(FileAccessE2ETest, ConcurrentRunsKeepEveryChange) {
  constexpr int Runs = 32;
  const std::string hard = Dir.PathOf("hard.ini");
  for (const std::string kind : {"existing file", "hard-linked file", "no file"}) {
    const bool exists = kind != "no file";
    for (int round = 0; round < StressTrials(3); ++round) {
      SCOPED_TRACE(kind + ", round " + std::to_string(round));
      unlink(Path.c_str());
      unlink(hard.c_str());
      if (exists) WriteFileBytes(Path, "[S]\nold=1\n\n[T]\nx=y\n\n");
      if (kind == "hard-linked file") link(Path.c_str(), hard.c_str());
      const ino_t inode = exists ? StatOf(Path).st_ino : 0;
      std::vector<TRunningIniedit> running;
      for (int i = 0; i < Runs; ++i) {
        running.push_back(StartIniedit({Path, "S", KeyOfRun(i), ValueOfRun(i)}));
      }
      for (TRunningIniedit& run : running) ExpectSuccess(run.Wait());

      // The keys follow the old ones in the order the runs took their turns.
      std::istringstream lines(ReadFileBytes(Path));
      std::string line;
      std::vector<std::string> keys;
      std::string added;
      while (std::getline(lines, line)) {
        if (line.starts_with("k")) {
          keys.push_back(line);
          added += line + "\n";
        }
      }
      std::vector<std::string> expected;
      for (int i = 0; i < Runs; ++i)
        expected.push_back(KeyOfRun(i).append("=").append(ValueOfRun(i)));
      std::sort(keys.begin(), keys.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(keys, expected);
      std::string file = exists ? "[S]\nold=1\n" : "[S]\n";
      file.append(added).append(exists ? "\n[T]\nx=y\n\n" : "\n");
      EXPECT_EQ(ReadFileBytes(Path), file);
      if (kind == "hard-linked file") {
        EXPECT_EQ(StatOf(Path).st_ino, inode);
        EXPECT_EQ(ReadFileBytes(hard), file);
      }
    }
  }
}

// A record lock (fcntl) held by another program does not make the run wait; were
// it waited for, the run would end with the lock message after its wait.
TEST_F(FileAccessE2ETest, RecordLockedFileIsEditedWithoutWaiting) {
  WriteFileBytes(Path, "[S]\n");
  const TRecordLockHolder holder(Path);
  ASSERT_TRUE(holder.Locked());
  ExpectSuccess(RunIniedit({Path, "S", "k", "v"}));
  EXPECT_EQ(ReadFileBytes(Path), "[S]\nk=v\n\n");
}

// The one test of the full wait: another process keeps the file's lock for longer
// than 10 seconds. A second run waits beside the first with standard output closed:
// its message is lost and reported as lost, and must not go into the file it opened.
TEST_F(FileAccessE2ETest, LockHeldElsewhereEndsTheRunUntouched) {
  const std::string old = "; kept as it is\n[S]\nk=v\n";
  WriteFileBytes(Path, old);
  const int holder = open(Path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  TRunOptions outputClosed;
  outputClosed.CaptureStdout = false;
  outputClosed.BeforeExec = [] { close(1); };
  TRunningIniedit withOutput = StartIniedit({Path, "S", "n", "1"});
  TRunningIniedit withoutOutput = StartIniedit({Path, "S", "n", "1"}, outputClosed);
  const TRunResult result = withOutput.Wait();
  const TRunResult closed = withoutOutput.Wait();
  close(holder);
  EXPECT_EQ(result.Stdout, "Error: Lock Ini File " + Path + "\n");
  // The holder is this process, which took the lock.
  EXPECT_EQ(result.Stderr, "iniedit: " + Path + ": Locked by another process (pid " +
                               std::to_string(getpid()) + ")\n");
  EXPECT_EQ(result.ExitStatus, 1);
  ExpectReport(closed, "EInOutError", "I/O error 9");
  EXPECT_EQ(ReadFileBytes(Path), old);
}

// Runs the binary with args, traced from its start, and counts its requests for a
// lock that were refused because another process held the lock.
TRunResult RunCountingRefusedLocks(const std::vector<std::string>& args, int& refused) {
  TRunOptions options;
  options.BeforeExec = TraceMe;
  // The sanitizer build's leak check cannot run in a traced process.
  options.Environment = {"ASAN_OPTIONS=detect_leaks=0"};
  TRunningIniedit run = StartIniedit(args, options);
  refused = 0;
  long number = -1;
  SignalAtCall(
      run.Pid(),
      [&](pid_t, const __ptrace_syscall_info& call) {
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY) number = static_cast<long>(call.entry.nr);
        if (call.op == PTRACE_SYSCALL_INFO_EXIT && number == SYS_flock &&
            call.exit.rval == -EWOULDBLOCK) {
          ++refused;
        }
        return false;
      },
      SIGKILL);
  return run.Wait();
}

// Queries in tight loops on a file of 1 MB never hold an edit off: a reader holds
// the lock only for the instant it takes to ask whether a writer has it, so an
// edit's request is granted at once, or after a few pauses (a refused request is
// asked again after 0.5 ms, then 1, 2, 4...). Readers that held the lock while
// they loaded kept most edits waiting for many requests, some for seconds. The
// queries meanwhile read every version whole.
TEST_F(FileAccessE2ETest, ReadersInLoopsNeverHoldAnEditOff) {
  constexpr int Readers = StressTrials(16);
  constexpr int Edits = StressTrials(4);
  // A wait of at most 63.5 ms, which a reader that asked for the lock and was
  // then kept off the processor by the other runs might cause.
  constexpr int MostRefused = 7;
  std::string text = "[S]\nk=v\n\n[Padding]\n";
  for (int i = 0; text.size() < 1024 * 1024; ++i) {
    text.append("key").append(std::to_string(i)).append("=").append(64, 'p').append("\n");
  }
  WriteFileBytes(Path, text);
  // Each reader is a shell loop that ends, with status 1, at the first query
  // that does not print the value, and tells of each answer on standard error,
  // the first of which the edits wait for.
  TRunOptions loop;
  loop.Wrapper = {"sh", "-c",
                  "while value=$(\"$0\" \"$@\") && [ \"$value\" = v ]; do echo >&2; done; exit 1"};
  std::vector<TRunningIniedit> readers;
  for (int i = 0; i < Readers; ++i) {
    readers.push_back(StartIniedit({"--get", Path, "S", "k"}, loop));
  }
  for (const TRunningIniedit& reader : readers) {
    char answered;
    EXPECT_EQ(read(reader.StderrFd, &answered, 1), 1);
  }
  for (int i = 0; i < Edits; ++i) {
    SCOPED_TRACE(i);
    int refused = 0;
    ExpectSuccess(RunCountingRefusedLocks({Path, "S", "n", std::to_string(i)}, refused));
    EXPECT_LE(refused, MostRefused);
  }
  for (TRunningIniedit& reader : readers) {
    kill(reader.Pid(), SIGTERM);
    EXPECT_EQ(reader.Wait().TermSignal, SIGTERM);
  }
}

// A query stopped in the middle of its read holds no edit off, whatever made it
// read again: stopped (here by its tracer) at its first read of the file while an
// edit rewrites the file in place (it is hard-linked), and again at the read that
// this change makes it take, where another edit then completes at once rather
// than waiting out its 10 seconds. The query then answers from a whole version.
TEST_F(FileAccessE2ETest, StoppedReaderHoldsNoEditOff) {
  WriteFileBytes(Path, "[S]\nk=v\n\n");
  ASSERT_EQ(link(Path.c_str(), Dir.PathOf("hard.ini").c_str()), 0);
  TRunOptions traced;
  traced.BeforeExec = TraceMe;
  // The sanitizer build's leak check cannot run in a traced process.
  traced.Environment = {"ASAN_OPTIONS=detect_leaks=0"};
  TRunningIniedit query = StartIniedit({"--get", Path, "S", "k"}, traced);
  std::vector<TRunResult> edits;
  SignalAtCall(
      query.Pid(),
      [&](pid_t, const __ptrace_syscall_info& call) {
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_pread64 &&
            edits.size() < 2) {
          edits.push_back(RunIniedit({Path, "S", "n" + std::to_string(edits.size() + 1), "1"}));
        }
        return false;
      },
      SIGKILL);
  const TRunResult result = query.Wait();
  ASSERT_EQ(edits.size(), 2u);
  for (const TRunResult& edit : edits) ExpectSuccess(edit);
  EXPECT_EQ(result.Stdout, "v\n");
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(ReadFileBytes(Path), "[S]\nk=v\nn1=1\nn2=1\n\n");
}

// Runs the binary with args and measures how long the run took; a run that hangs
// is ended by SIGALRM after 5 seconds.
TRunResult RunTimed(const std::vector<std::string>& args, std::chrono::milliseconds& took,
                    TRunOptions options = {}) {
  options.BeforeExec = [] { alarm(5); };
  const auto start = std::chrono::steady_clock::now();
  TRunResult result = RunIniedit(args, options);
  took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
  return result;
}

// Whether the thread tid of this process is inside an openat(2) call.
bool InOpen(pid_t tid) {
  std::ifstream call("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return call >> number && number == SYS_openat;
}

// A writer of the FIFO at path, in a thread of its own, that waits in its open for
// a reader; once one comes it writes text and closes. A run that opens the FIFO
// at all lets it go on. Releasing the object lets it go on too.
class TWaitingWriter {
 public:
  TWaitingWriter(std::string path, std::string text)
      : Path(std::move(path)), Writer([this, text = std::move(text)] {
          Tid = gettid();
          const int writing = open(Path.c_str(), O_WRONLY);
          if (writing < 0) return;
          if (write(writing, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            ADD_FAILURE() << "the writer could not write";
          }
          close(writing);
        }) {
    for (int i = 0; i < 2000 && !Waiting(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!Waiting()) ADD_FAILURE() << "the writer is not waiting in its open";
  }
  // A reader of its own, kept until the writer is done, lets a writer that is still
  // waiting write into the pipe.
  ~TWaitingWriter() {
    const int reader = open(Path.c_str(), O_RDONLY | O_NONBLOCK);
    Writer.join();
    close(reader);
  }
  TWaitingWriter(const TWaitingWriter&) = delete;
  TWaitingWriter& operator=(const TWaitingWriter&) = delete;

  // Whether it still waits: nobody has opened the FIFO for reading since.
  bool Waiting() const { return Tid != 0 && InOpen(Tid); }

 private:
  std::string Path;
  std::atomic<pid_t> Tid{0};
  std::thread Writer;
};

// An edit of anything but a regular file (or a missing one) is refused before
// anything is opened, in every form: a FIFO's writer waiting for a reader goes on
// waiting, and a device or a directory is neither read nor written.
TEST_F(FileAccessE2ETest, OnlyRegularFilesAreEdited) {
  const std::string fifo = Dir.PathOf("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const TWaitingWriter writer(fifo, "[S]\nk=v\n");
  const std::pair<std::string, std::string> paths[] = {
      {fifo, "Not a regular file"},
      {"/dev/null", "Not a regular file"},
      {Dir.Path(), "Is a directory"},
  };
  for (const auto& [path, reason] : paths) {
    const struct {
      std::string Name;
      std::vector<std::string> Args;
    } forms[] = {
        {"set", {path, "S", "k", "v"}},
        {"section removed", {path, "S"}},
        {"key removed", {"--del", path, "S", "k"}},
        {"merge", {"--merge", path}},
    };
    for (const auto& form : forms) {
      SCOPED_TRACE(path + ", " + form.Name);
      TRunOptions options;
      options.Stdin = "[S]\nk=v\n";
      std::chrono::milliseconds took{};
      const TRunResult result = RunTimed(form.Args, took, options);
      EXPECT_EQ(result.Stdout, "Error: Open Ini File " + path + "\n");
      EXPECT_EQ(result.Stderr, "iniedit: " + path + ": " + reason + "\n");
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_TRUE(writer.Waiting());
    }
  }
  EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"fifo.ini"});
}

// The forms that only read take a pipe, so that they work as filters on standard
// input, and a FIFO: read until its writer is done, or at once as empty when it
// has none.
TEST_F(FileAccessE2ETest, ReadOnlyFormsReadPipes) {
  const std::string fifo = Dir.PathOf("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const struct {
    std::string Name;
    std::vector<std::string> Args;
    bool FifoWriter;
    std::string Stdout;
    std::string Stderr;
    int ExitStatus;
  } rows[] = {
      {"query of standard input", {"--get", "/dev/stdin", "S", "k"}, false, "v\n", "", 0},
      {"preview of standard input",
       {"-n", "/dev/stdin", "S", "k", "w"},
       false,
       "[S]\nk=w\n\n",
       "",
       0},
      {"query of a FIFO with a writer", {"--get", fifo, "S", "k"}, true, "v\n", "", 0},
      {"query of a FIFO without one",
       {"--get", fifo, "S", "k"},
       false,
       "",
       "Error: Missing Section S\n",
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    std::optional<TWaitingWriter> writer;
    if (row.FifoWriter) writer.emplace(fifo, "[S]\nk=v\n");
    TRunOptions options;
    options.Stdin = "[S]\nk=v\n";
    std::chrono::milliseconds took{};
    const TRunResult result = RunTimed(row.Args, took, options);
    EXPECT_EQ(result.Stdout, row.Stdout);
    EXPECT_EQ(result.Stderr, row.Stderr);
    EXPECT_EQ(result.ExitStatus, row.ExitStatus);
    // A run that waited for a writer would wait for ever: the bound only has to
    // be far above a run's time on a loaded machine under the sanitizers.
    EXPECT_LT(took.count(), 10000);
  }
}

// In a sticky directory open to all (as /tmp is), a FIFO or a device is read only
// when it belongs to the caller (root here) or to the directory's owner: anyone
// else may have put it there to stall a run for ever (a FIFO held open for
// writing) or to feed it a text of their choosing.
TEST_F(FileAccessE2ETest, PipesAndDevicesPlantedInSharedDirectoriesAreNotRead) {
  const std::string shared = Dir.PathOf("shared");
  const std::string path = shared + "/a.ini";
  const struct {
    std::string Name;
    bool Device;        // a character device like /dev/null, else a FIFO
    mode_t SharedMode;  // of the directory holding it
    uid_t SharedOwner;  // of that directory
    uid_t Owner;
    bool Read;
  } rows[] = {
      {"another user's FIFO in a sticky directory", false, 01777, 0, Nobody, false},
      {"another user's device there", true, 01777, 0, Nobody, false},
      {"the caller's FIFO there", false, 01777, 0, 0, true},
      {"the directory owner's FIFO there", false, 01777, Nobody, Nobody, true},
      {"another user's FIFO in a directory without the sticky bit", false, 0777, 0, Nobody, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(MakeDirectoryAnew(shared, row.SharedMode, row.SharedOwner));
    ASSERT_EQ(row.Device ? mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3))
                         : mkfifo(path.c_str(), 0666),
              0);
    ASSERT_EQ(chown(path.c_str(), row.Owner, row.Owner), 0);
    // The owner holds a refused FIFO open for writing: a run that read it would
    // wait for ever.
    const int holder = row.Read ? -1 : open(path.c_str(), O_RDWR);
    std::chrono::milliseconds took{};
    const TRunResult result = RunTimed({"--get", path, "S", "k"}, took);
    if (holder >= 0) close(holder);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, (row.Read ? "Error: Missing Section S\n"
                                       : "Error: Open Ini File " + path + "\niniedit: " + path +
                                             ": Owned by another user in a shared directory\n"));
    EXPECT_EQ(result.ExitStatus, 1);
  }
}

// In a sticky directory open to all, another user's regular file is not edited:
// it may have been put there for the run to write its value into, for its
// planter, still its owner, to read. Its bytes, owner and mode stay; queries
// still read it. The caller's own file and the directory owner's are edited.
TEST_F(FileAccessE2ETest, RegularFilesPlantedInSharedDirectoriesAreNotEdited) {
  const std::string shared = Dir.PathOf("shared");
  const std::string path = shared + "/a.ini";
  const std::string old = "[S]\nk=v\n";
  const struct {
    std::string Name;
    mode_t SharedMode;  // of the directory holding it
    uid_t SharedOwner;  // of that directory
    uid_t Owner;
    bool Edited;
  } rows[] = {
      {"another user's file in a sticky directory", 01777, 0, Nobody, false},
      {"the caller's file there", 01777, Nobody, 0, true},
      {"the directory owner's file there", 01777, Nobody, Nobody, true},
      {"another user's file in a directory without the sticky bit", 0777, 0, Nobody, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(MakeDirectoryAnew(shared, row.SharedMode, row.SharedOwner));
    WriteFileBytes(path, old);
    ASSERT_EQ(chown(path.c_str(), row.Owner, row.Owner), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const std::vector<std::string> edits[] = {
        {path, "S", "k", "secret"}, {"--del", path, "S", "k"}, {"--merge", path}};
    for (const std::vector<std::string>& edit : edits) {
      SCOPED_TRACE(edit.front());
      TRunOptions options;
      options.Stdin = "[S]\nk=secret\n";
      const TRunResult result = RunIniedit(edit, options);
      if (row.Edited) {
        ExpectSuccess(result);
        WriteFileBytes(path, old);
        ASSERT_EQ(chown(path.c_str(), row.Owner, row.Owner), 0);
        continue;
      }
      EXPECT_EQ(result.Stdout, "Error: Open Ini File " + path + "\n");
      EXPECT_EQ(result.Stderr,
                "iniedit: " + path + ": Owned by another user in a shared directory\n");
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_EQ(ReadFileBytes(path), old);
      struct stat status = {};
      ASSERT_EQ(stat(path.c_str(), &status), 0);
      EXPECT_EQ(status.st_uid, row.Owner);
      EXPECT_EQ(status.st_mode & 07777, 0666u);
      EXPECT_EQ(NamesIn(shared), std::vector<std::string>{"a.ini"});
    }
    const TRunResult query = RunIniedit({"--get", path, "S", "k"});
    EXPECT_EQ(query.Stdout, "v\n");
    EXPECT_EQ(query.ExitStatus, 0);
  }
}

// A directory cannot be loaded, nor can a path ending in "/", which can name
// nothing else; a symbolic link in a sticky directory open to all
// (as /tmp is) is followed only when it belongs to the caller (root here) or to the
// directory's owner, so that nobody can point root at a file through a planted
// link. Refused runs leave the link's target untouched.
TEST_F(FileAccessE2ETest, DirectoriesAndPlantedLinksAreNotOpened) {
  const std::string target = Dir.PathOf("target.ini");
  const std::string shared = Dir.PathOf("shared");
  const std::string link = shared + "/a.ini";
  const std::string old = "[S]\nk=v\n";
  const struct {
    std::string Name;
    std::string Path;   // run on
    mode_t SharedMode;  // of the directory holding the link
    uid_t SharedOwner;  // of that directory
    uid_t LinkOwner;
    std::string Reason;  // of the refusal; none: the link is followed
  } rows[] = {
      {"a directory", shared, 01777, 0, 0, "Is a directory"},
      {"a regular file with a trailing slash", target + "/", 0755, 0, 0, "Not a directory"},
      {"a missing name with a trailing slash", Dir.PathOf("new.ini/"), 0755, 0, 0,
       "Is a directory"},
      {"another user's link in a sticky directory", link, 01777, 0, Nobody,
       "Owned by another user in a shared directory"},
      {"the caller's link there", link, 01777, 0, 0, ""},
      {"the directory owner's link there", link, 01777, Nobody, Nobody, ""},
      {"another user's link in a directory without the sticky bit", link, 0777, 0, Nobody, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(MakeDirectoryAnew(shared, row.SharedMode, row.SharedOwner));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), row.LinkOwner, row.LinkOwner), 0);
    WriteFileBytes(target, old);
    const TRunResult result = RunIniedit({row.Path, "S", "n", "1"});
    if (row.Reason.empty()) {
      ExpectSuccess(result);
      EXPECT_EQ(ReadFileBytes(target), "[S]\nk=v\nn=1\n\n");
    } else {
      EXPECT_EQ(result.Stdout, "Error: Open Ini File " + row.Path + "\n");
      EXPECT_EQ(result.Stderr, "iniedit: " + row.Path + ": " + row.Reason + "\n");
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_EQ(ReadFileBytes(target), old);
    }
    struct stat status = {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

}  // namespace
