#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/process.h"
#include "tests/record_lock.h"
#include "tests/temp_dir.h"

namespace {

constexpr uid_t Nobody = 65534;

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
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
      ExpectReport(result, row.FailureClass, "Cannot create file " + Path);
    } else if (!row.Stdout.empty()) {
      EXPECT_EQ(result.Stdout, row.Stdout + Path + "\n");
      EXPECT_EQ(result.Stderr, "");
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
                 "Stream write error");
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
  ExpectReport(RunIniedit({path, "S", "large", large}), "EWriteError", "Stream write error");
  EXPECT_EQ(ReadFileBytes(path), old);
  ExpectReport(RunIniedit({mountPoint + "/new.ini", "S", "large", large}), "EWriteError",
               "Stream write error");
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
    for (int round = 0; round < 3; ++round) {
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
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 1);
  ExpectReport(closed, "EInOutError", "I/O error 9");
  EXPECT_EQ(ReadFileBytes(Path), old);
}

// Runs the binary with args and measures how long the run took; a run that hangs
// is ended by SIGALRM after 5 seconds.
TRunResult RunTimed(const std::vector<std::string>& args, std::chrono::milliseconds& took) {
  TRunOptions options;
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

// Without a writer the run reads the FIFO as empty at once, and without a reader
// its save writes only what the pipe holds. With a writer waiting
// in its open, the run is the reader it waits for and reads its bytes until it is
// done; the writer keeps a reader of its own, which then holds what the run saved
// into the pipe, and nothing else: the run has read everything it was given.
TEST_F(FileAccessE2ETest, FifoNeverHangsTheRunAndIsRead) {
  ASSERT_EQ(mkfifo(Path.c_str(), 0666), 0);
  std::chrono::milliseconds took{};
  ExpectSuccess(RunTimed({Path, "S", "k", "v"}, took));
  EXPECT_LT(took.count(), 1000);
  // Nobody reads what the run writes either: a text longer than the pipe holds
  // fails at once instead of waiting for a reader.
  ExpectReport(RunTimed({Path, "S", "k", std::string(100000, 'v')}, took), "EWriteError",
               "Stream write error");
  EXPECT_LT(took.count(), 1000);

  std::atomic<pid_t> writerTid{0};
  int reader = -1;
  std::thread writer([&] {
    writerTid = gettid();
    const int writing = open(Path.c_str(), O_WRONLY);
    reader = open(Path.c_str(), O_RDONLY | O_NONBLOCK);
    if (writing < 0) return;
    if (write(writing, "[S]\nk=v\n", 8) != 8) ADD_FAILURE() << "the writer could not write";
    close(writing);
  });
  for (int i = 0; i < 2000 && !(writerTid != 0 && InOpen(writerTid)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(InOpen(writerTid)) << "the writer is not waiting in its open";
  const TRunResult result = RunTimed({Path, "S", "n", "1"}, took);
  // Lets a writer that no run opened for go on.
  close(open(Path.c_str(), O_RDONLY | O_NONBLOCK));
  writer.join();
  ExpectSuccess(result);
  EXPECT_LT(took.count(), 1000);
  ASSERT_GE(reader, 0);
  char buffer[64];
  const ssize_t got = read(reader, buffer, sizeof buffer);
  close(reader);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0))),
            "[S]\nk=v\nn=1\n\n");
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
    bool Followed;
  } rows[] = {
      {"a directory", shared, 01777, 0, 0, false},
      {"a regular file with a trailing slash", target + "/", 0755, 0, 0, false},
      {"a missing name with a trailing slash", Dir.PathOf("new.ini/"), 0755, 0, 0, false},
      {"another user's link in a sticky directory", link, 01777, 0, Nobody, false},
      {"the caller's link there", link, 01777, 0, 0, true},
      {"the directory owner's link there", link, 01777, Nobody, Nobody, true},
      {"another user's link in a directory without the sticky bit", link, 0777, 0, Nobody, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    std::filesystem::remove_all(shared);
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    chmod(shared.c_str(), row.SharedMode);
    chown(shared.c_str(), row.SharedOwner, row.SharedOwner);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), row.LinkOwner, row.LinkOwner), 0);
    WriteFileBytes(target, old);
    const TRunResult result = RunIniedit({row.Path, "S", "n", "1"});
    if (row.Followed) {
      ExpectSuccess(result);
      EXPECT_EQ(ReadFileBytes(target), "[S]\nk=v\nn=1\n\n");
    } else {
      EXPECT_EQ(result.Stdout, "Error: Open Ini File " + row.Path + "\n");
      EXPECT_EQ(result.Stderr, "");
      EXPECT_EQ(result.ExitStatus, 1);
      EXPECT_EQ(ReadFileBytes(target), old);
    }
    struct stat status = {};
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

}  // namespace
