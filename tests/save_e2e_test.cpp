#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/process.h"
#include "tests/stress_trials.h"
#include "tests/temp_dir.h"
#include "tests/traced_run.h"
#include "tests/unnamed_files.h"

namespace {

constexpr uid_t Nobody = 65534;

// Whether name is one of the hidden names that a save of a.ini gives a new file:
// made fresh for each save, of ten random letters and digits.
bool IsHiddenName(const std::string& name) {
  static const std::regex Hidden(R"(\.a\.ini\.iniedit-[A-Za-z0-9]{10})");
  return std::regex_match(name, Hidden);
}

// The names in the directory at path other than a.ini.
std::vector<std::string> OthersIn(const std::string& path) {
  std::vector<std::string> names = NamesIn(path);
  std::erase(names, "a.ini");
  return names;
}

// A file of about 1 MB in the form a save writes, its first key x set to value,
// so that a value of another length moves every byte after it; with a section
// Drop in front when dropped is false.
std::string LargeText(const std::string& value, bool dropped = true) {
  std::string text = dropped ? "" : "[Drop]\nd=1\n\n";
  text.append("[A]\nx=").append(value).append("\n\n[S]\n");
  for (int i = 0; i < 1000; ++i) {
    text.append("k").append(std::to_string(i)).append("=").append(1000, 'v').append("\n");
  }
  return text.append("\n");
}

// The loops run hundreds of saves: on a memory file system where there is one, so
// that the disk's flush does not make them slow. What they test does not depend on
// the file system.
std::string FastTempBase() {
  std::error_code ignored;
  return std::filesystem::is_directory("/dev/shm", ignored)
             ? "/dev/shm"
             : std::filesystem::temp_directory_path().string();
}

// Options that run the binary under strace with arguments (faults to inject, say),
// its own output thrown away. LeakSanitizer, in a sanitized build, cannot work
// under a tracer and would fail the run at its end.
TRunOptions UnderStrace(const std::vector<std::string>& arguments) {
  TRunOptions options;
  options.Wrapper = {"strace", "-f", "-o", "/dev/null"};
  options.Wrapper.insert(options.Wrapper.end(), arguments.begin(), arguments.end());
  options.Environment = {"ASAN_OPTIONS=detect_leaks=0"};
  return options;
}

// Whether strace can be run.
bool HaveStrace() { return RunIniedit({}, UnderStrace({})).ExitStatus != 127; }

class SaveE2ETest : public ::testing::Test {
 protected:
  void SetUp() override { chmod(Dir.Path().c_str(), 0755); }

  TTempDir Dir;
  const std::string Path = Dir.PathOf("a.ini");
};

// A reader that does not lock (a service reading its configuration) reads the
// file whole in a tight loop while 300 runs change it back and forth: it sees one
// whole text or the other, never a mix.
TEST(SaveE2EReaderTest, ReadersSeeTheOldOrTheNewTextWhole) {
  const TTempDir dir(FastTempBase());
  const std::string path = dir.PathOf("a.ini");
  const std::string texts[] = {LargeText("1"), LargeText("22")};
  WriteFileBytes(path, texts[0]);
  std::atomic<bool> done = false;
  int reads = 0;
  int torn = 0;
  std::thread reader([&] {
    std::string bytes(texts[0].size() * 2, '\0');
    while (!done) {
      const int file = open(path.c_str(), O_RDONLY);
      if (file < 0) continue;
      size_t got = 0;
      ssize_t part;
      while ((part = read(file, bytes.data() + got, bytes.size() - got)) > 0) got += part;
      close(file);
      const std::string_view read(bytes.data(), got);
      ++reads;
      if (read != texts[0] && read != texts[1]) ++torn;
    }
  });
  // Each save is a window in which a torn read would show, and the reader, which
  // reads without pause, reads many times in each; 40 saves (there were 300,
  // which took minutes under the sanitizers) are plenty.
  constexpr int Runs = StressTrials(40);
  for (int run = 1; run <= Runs; ++run) {
    ExpectSuccess(RunIniedit({path, "A", "x", run % 2 == 1 ? "22" : "1"}));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, Runs);
  EXPECT_EQ(ReadFileBytes(path), texts[0]);
}

// Killed at random moments of its save, which makes the file shorter (so a save
// cut off half-way would show), a run leaves the old text or the new one, and
// no partial file. Only a kill between linking the new file in under a hidden
// name and renaming it leaves that file, which is whole and goes with the next
// run.
TEST(SaveE2EKillTest, KilledRunsLeaveTheOldOrTheNewText) {
  const TTempDir dir(FastTempBase());
  const std::string path = dir.PathOf("a.ini");
  const std::string old = LargeText("1", false);
  const std::string saved = LargeText("1");
  // The moments spread over twice a run's time (the median of three), so that
  // some kills land after the save and most before or in it.
  std::vector<int64_t> runTimes;
  for (int run = 0; run < 3; ++run) {
    WriteFileBytes(path, old);
    const auto start = std::chrono::steady_clock::now();
    ExpectSuccess(RunIniedit({path, "Drop"}));
    runTimes.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count());
  }
  std::sort(runTimes.begin(), runTimes.end());
  std::mt19937 random(12345);
  std::uniform_int_distribution<int64_t> moment(0, runTimes[1] * 2);
  int oldAfter = 0;
  // 60 kills (there were 200, which took three minutes under the sanitizers)
  // still land in every step of a save, the moments spreading over all of it.
  for (int kill = 0; kill < StressTrials(60); ++kill) {
    SCOPED_TRACE(kill);
    WriteFileBytes(path, old);
    TRunningIniedit run = StartIniedit({path, "Drop"});
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(run.Pid(), SIGKILL);
    run.Wait();
    const std::string after = ReadFileBytes(path);
    ASSERT_TRUE(after == old || after == saved) << after.size() << " bytes";
    if (after == old) ++oldAfter;
    for (const std::string& name : OthersIn(dir.Path())) {
      ASSERT_TRUE(IsHiddenName(name)) << name;
      ASSERT_EQ(ReadFileBytes(dir.PathOf(name)), saved);
    }
  }
  EXPECT_GT(oldAfter, 0);
  ExpectSuccess(RunIniedit({path, "A", "x", "2"}));
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"a.ini"});
}

// Runs killed on a missing file at random moments, by SIGKILL or by SIGTERM (which
// the run does not handle), leave no file or one with the whole text, and nothing
// beside it: a file appears only once its save has it whole. The moments are the
// entries of system calls drawn at random from those of a whole run, so that each
// step of the run is as likely to be cut short, whatever it costs in time.
TEST_F(SaveE2ETest, KilledRunsOnAMissingFileLeaveNoFileOrTheWholeText) {
  const std::string saved = "[S]\nk=v\n\n";
  TRunOptions traced;
  traced.BeforeExec = TraceMe;
  // LeakSanitizer, in a sanitized build, cannot work under a tracer.
  traced.Environment = {"ASAN_OPTIONS=detect_leaks=0"};
  int calls = 0;
  {
    TRunningIniedit run = StartIniedit({Path, "S", "k", "v"}, traced);
    SignalAtCall(
        run.Pid(),
        [&](pid_t, const __ptrace_syscall_info& call) {
          calls += call.op == PTRACE_SYSCALL_INFO_ENTRY;
          return false;
        },
        SIGKILL);
    ExpectSuccess(run.Wait());
  }
  // Not the last call, the exit, which a SIGTERM would no longer stop.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> moment(1, calls - 1);
  int missingAfter = 0;
  // As many as it takes for both signals to catch the empty file that a run left
  // when it created the file at the load.
  for (int kill = 0; kill < 14; ++kill) {
    const int signal = kill % 2 == 0 ? SIGKILL : SIGTERM;
    const int call = moment(random);
    SCOPED_TRACE("call " + std::to_string(call) + (signal == SIGKILL ? ", SIGKILL" : ", SIGTERM"));
    unlink(Path.c_str());
    TRunningIniedit run = StartIniedit({Path, "S", "k", "v"}, traced);
    SignalAtCall(run.Pid(), AtEntryOfCall(call), signal);
    EXPECT_EQ(run.Wait().TermSignal, signal);
    struct stat status;
    if (lstat(Path.c_str(), &status) != 0) {
      ++missingAfter;
    } else {
      ASSERT_EQ(ReadFileBytes(Path), saved);
    }
    ASSERT_EQ(OthersIn(Dir.Path()), std::vector<std::string>{});
  }
  EXPECT_GT(missingAfter, 0);
}

// What a killed run leaves beside the file goes with the next run that takes the
// file's lock, also one that changes nothing, found by the mark that the run put
// on the file: also where root saved another user's file, whose new file has that
// user as owner, and in a directory that its user may write but not list. Killed
// just before the unnamed new file gets a name, the run leaves nothing; just
// before the rename, the new file whole under a hidden name. Where the file
// system has no unnamed files, a run killed while it writes the new file leaves
// it under its hidden name, partly written (here not at all). A file of the
// user's that only looks like a leftover stays.
TEST_F(SaveE2ETest, LeftoversOfKilledRunsGoWithTheNextRun) {
  const std::string old = LargeText("1", false);
  const std::string saved = LargeText("1");
  const std::string lookAlike = ".a.ini.iniedit-LookAlike0";
  const struct {
    std::string Name;
    TCallTest At;
    bool Unnamed;
    bool LeavesFile;
    uid_t Owner;      // of the file, and of the directory when that is unlistable
    bool Unlistable;  // the directory has mode 0300, and nobody runs iniedit
  } rows[] = {
      {"before the link", AtEntryOf(SYS_linkat), true, false, 0, false},
      {"before the rename", AtEntryOf(SYS_renameat), true, true, 0, false},
      {"no unnamed files, before the first write", AtEntryOf(SYS_pwrite64), false, true, 0, false},
      {"another user's file, before the rename", AtEntryOf(SYS_renameat), true, true, Nobody,
       false},
      {"a directory that cannot be listed, before the rename", AtEntryOf(SYS_renameat), true, true,
       Nobody, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(Path, old);
    chown(Path.c_str(), row.Owner, row.Owner);
    chown(Dir.Path().c_str(), row.Unlistable ? Nobody : 0, 0);
    chmod(Dir.Path().c_str(), row.Unlistable ? 0300 : 0755);
    TRunOptions options;
    options.Unprivileged = row.Unlistable;
    options.BeforeExec = row.Unnamed ? TraceMe : [] {
      RefuseUnnamedFiles();
      TraceMe();
    };
    TRunningIniedit run = StartIniedit({Path, "Drop"}, options);
    SignalAtCall(run.Pid(), row.At, SIGKILL);
    EXPECT_EQ(run.Wait().TermSignal, SIGKILL);
    EXPECT_EQ(ReadFileBytes(Path), old);
    const std::vector<std::string> left = OthersIn(Dir.Path());
    ASSERT_EQ(left.size(), row.LeavesFile ? 1u : 0u);
    for (const std::string& name : left) {
      EXPECT_TRUE(IsHiddenName(name)) << name;
      const std::string bytes = ReadFileBytes(Dir.PathOf(name));
      EXPECT_TRUE(row.Unnamed ? bytes == saved : bytes.size() < saved.size() &&
                                                     saved.starts_with(bytes));
    }
    WriteFileBytes(Dir.PathOf(lookAlike), old);
    chown(Dir.PathOf(lookAlike).c_str(), row.Unlistable ? Nobody : 0, row.Unlistable ? Nobody : 0);
    chmod(Dir.PathOf(lookAlike).c_str(), 0600);
    TRunOptions next;
    next.Unprivileged = row.Unlistable;
    ExpectSuccess(RunIniedit({Path, "A", "x", "1"}, next));
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{lookAlike, "a.ini"}));
    EXPECT_EQ(ReadFileBytes(Path), old);
    unlink(Dir.PathOf(lookAlike).c_str());
  }
  chown(Dir.Path().c_str(), 0, 0);
  chmod(Dir.Path().c_str(), 0755);
}

// A save in place (of a hard-linked file) that is killed leaves the file partly
// rewritten: after its first write, or with all of the new text written but the
// file not yet cut. The next run puts the old text back before anything else, from
// the copy of the old bytes that the save kept beside the file: a query reads the
// old text (and changes nothing), an edit makes its change to it, and the copy and
// the file's mark are gone after the edit.
TEST_F(SaveE2ETest, KilledSaveInPlaceIsPutRightByTheNextRun) {
  const std::string hard = Dir.PathOf("hard.ini");
  const std::string old = LargeText("1", false);
  const struct {
    std::string Name;
    TCallTest At;
  } kills[] = {
      {"after the first write", AfterFirstWriteInto(Dir.Path())},
      {"before the cut", AtEntryOf(SYS_ftruncate)},
  };
  for (const auto& kill : kills) {
    SCOPED_TRACE(kill.Name);
    unlink(hard.c_str());
    WriteFileBytes(Path, old);
    ASSERT_EQ(link(Path.c_str(), hard.c_str()), 0);
    TRunOptions traced;
    traced.BeforeExec = TraceMe;
    traced.Environment = {"ASAN_OPTIONS=detect_leaks=0"};
    TRunningIniedit run = StartIniedit({Path, "Drop"}, traced);
    SignalAtCall(run.Pid(), kill.At, SIGKILL);
    ASSERT_EQ(run.Wait().TermSignal, SIGKILL);
    ASSERT_TRUE(ReadFileBytes(Path) != old);
    const TRunResult query = RunIniedit({"--get", Path, "Drop", "d"});
    EXPECT_EQ(query.Stdout, "1\n");
    EXPECT_EQ(query.ExitStatus, 0);
    ExpectSuccess(RunIniedit({Path, "A", "x", "2"}));
    EXPECT_TRUE(ReadFileBytes(Path) == LargeText("2", false));
    EXPECT_TRUE(ReadFileBytes(hard) == LargeText("2", false));
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"a.ini", "hard.ini"}));
    EXPECT_LT(getxattr(Path.c_str(), "user.iniedit.leftover", nullptr, 0), 0);
  }
}

// Every name and path that the system accepts gets the replacing save (a new
// inode, nothing left beside it): names up to NAME_MAX bytes, whose hidden names
// are cut, with unnamed files and without, and a path of 4,090 bytes, whose
// hidden name's path would be longer than PATH_MAX.
TEST_F(SaveE2ETest, EveryNameAndPathGetsTheReplacingSave) {
  std::string deep = Dir.Path();
  while (4090 - deep.size() - 1 > 255) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  const struct {
    std::string Name;
    std::string Directory;
    size_t Length;  // of the file's name
    bool Unnamed;
  } rows[] = {
      {"1 byte", Dir.Path(), 1, true},
      {"200 bytes", Dir.Path(), 200, true},
      {"236 bytes", Dir.Path(), 236, true},
      {"255 bytes", Dir.Path(), 255, true},
      {"255 bytes, no unnamed files", Dir.Path(), 255, false},
      {"a path of 4,090 bytes", deep, 4090 - deep.size() - 1, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string path = row.Directory + "/" + std::string(row.Length, 'n');
    ASSERT_LE(path.size(), 4090u);
    WriteFileBytes(path, "[S]\nk=v\n\n");
    const ino_t inode = StatOf(path).st_ino;
    TRunOptions options;
    if (!row.Unnamed) options.BeforeExec = RefuseUnnamedFiles;
    ExpectSuccess(RunIniedit({path, "S", "k", "w"}, options));
    EXPECT_EQ(ReadFileBytes(path), "[S]\nk=w\n\n");
    EXPECT_NE(StatOf(path).st_ino, inode);
    std::vector<std::string> names = NamesIn(row.Directory);
    std::erase(names, std::string(200, 'd'));
    EXPECT_EQ(names, std::vector<std::string>{std::string(row.Length, 'n')});
    unlink(path.c_str());
  }
}

// A signal arriving right after the save's first write (into the new file, or
// over the old bytes of a hard-linked file) is held back: the save completes,
// then the signal ends the run. SIGALRM is not one the run handles.
TEST_F(SaveE2ETest, SignalsDuringTheSaveTakeEffectOnceItIsDone) {
  const std::string hard = Dir.PathOf("hard.ini");
  const struct {
    std::string Name;
    bool Linked;
    int Signal;
  } rows[] = {
      {"replaced file, SIGTERM", false, SIGTERM},
      {"hard-linked file saved in place, SIGALRM", true, SIGALRM},
      {"hard-linked file saved in place, SIGUSR1", true, SIGUSR1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    unlink(hard.c_str());
    // The section dropped comes first, so that the save in place writes from the start.
    WriteFileBytes(Path, "[Drop]\n" + std::string(4000, 'x') + "=1\n\n[Keep]\nk=v\n\n");
    if (row.Linked) link(Path.c_str(), hard.c_str());
    TRunOptions options;
    options.BeforeExec = TraceMe;
    TRunningIniedit run = StartIniedit({Path, "Drop"}, options);
    SignalAtCall(run.Pid(), AfterFirstWriteInto(Dir.Path()), row.Signal);
    const TRunResult result = run.Wait();
    EXPECT_EQ(result.TermSignal, row.Signal);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(ReadFileBytes(Path), "[Keep]\nk=v\n\n");
  }
}

// Which files are replaced, and which rewritten in place because replacing would
// lose something; either way the file keeps its owner, group, mode and attributes.
TEST(SaveE2EWayTest, FilesAreReplacedWhereThatLosesNothing) {
  const struct {
    std::string Name;
    mode_t DirectoryMode;
    uid_t Owner;  // of the file; its group is the same number
    mode_t Mode;
    std::string Linked;  // "hard", "soft" (the run goes through the link) or ""
    bool Unprivileged;
    bool Replaced;
  } rows[] = {
      {"another user's file, run by root", 0755, Nobody, 0604, "", false, true},
      {"through a symbolic link", 0755, 0, 0640, "soft", false, true},
      {"hard-linked file", 0755, 0, 0640, "hard", false, false},
      {"another user's file in a writable directory", 0777, 0, 0666, "", true, false},
      {"own file in a directory the user cannot write", 0755, Nobody, 0644, "", true, false},
  };
  const std::string origin = "provisioning";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const TTempDir dir;
    chmod(dir.Path().c_str(), row.DirectoryMode);
    const std::string path = dir.PathOf("a.ini");
    const std::string link = dir.PathOf("link.ini");
    WriteFileBytes(path, "[S]\nk=v\n\n");
    chown(path.c_str(), row.Owner, row.Owner);
    chmod(path.c_str(), row.Mode);
    const bool attribute =
        setxattr(path.c_str(), "user.origin", origin.data(), origin.size(), 0) == 0;
    if (row.Linked == "hard") ::link(path.c_str(), link.c_str());
    if (row.Linked == "soft") symlink("a.ini", link.c_str());
    const struct stat before = StatOf(path);
    TRunOptions options;
    options.Unprivileged = row.Unprivileged;
    ExpectSuccess(RunIniedit({row.Linked == "soft" ? link : path, "S", "k", "w"}, options));
    EXPECT_EQ(ReadFileBytes(path), "[S]\nk=w\n\n");
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_ino != before.st_ino, row.Replaced);
    EXPECT_EQ(after.st_uid, row.Owner);
    EXPECT_EQ(after.st_gid, row.Owner);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (attribute) {
      char value[64];
      const ssize_t size = getxattr(path.c_str(), "user.origin", value, sizeof value);
      EXPECT_EQ(std::string(value, std::max<ssize_t>(size, 0)), origin);
    }
    struct stat status = {};
    if (row.Linked == "soft") {
      ASSERT_EQ(lstat(link.c_str(), &status), 0);
      EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    if (row.Linked == "hard") {
      EXPECT_EQ(ReadFileBytes(link), "[S]\nk=w\n\n");
    }
    EXPECT_EQ(NamesIn(dir.Path()).size(), row.Linked.empty() ? 1u : 2u);
  }
}

// Nothing that another user puts in the directory can stop a save from replacing
// the file, or redirect it: the name that the new file has before the rename is made
// fresh for each save. Another user's directory at the name that once was fixed
// (".a.ini.iniedit-new"), in a sticky directory open to all; and a fresh name
// found taken (linkat refused with EEXIST, by strace), which the save tries again.
// With unnamed files and without them, where the new file is made under the name.
TEST_F(SaveE2ETest, NamesPlantedInTheDirectoryDoNotStopTheReplacingSave) {
  chmod(Dir.Path().c_str(), 01777);
  const std::string planted = Dir.PathOf(".a.ini.iniedit-new");
  ASSERT_EQ(mkdir(planted.c_str(), 0755), 0);
  chown(planted.c_str(), Nobody, Nobody);
  const bool strace = HaveStrace();
  const struct {
    std::string Name;
    bool Unnamed;
    bool NameTaken;
  } rows[] = {
      {"unnamed files", true, false},
      {"no unnamed files", false, false},
      {"unnamed files, the first fresh name taken", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    if (row.NameTaken && !strace) continue;
    WriteFileBytes(Path, "[S]\nk=v\n\n");
    const ino_t inode = StatOf(Path).st_ino;
    TRunOptions options =
        row.NameTaken ? UnderStrace({"-e", "inject=linkat:error=EEXIST:when=1"}) : TRunOptions();
    if (!row.Unnamed) options.BeforeExec = RefuseUnnamedFiles;
    ExpectSuccess(RunIniedit({Path, "S", "k", "w"}, options));
    EXPECT_EQ(ReadFileBytes(Path), "[S]\nk=w\n\n");
    EXPECT_NE(StatOf(Path).st_ino, inode);
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{".a.ini.iniedit-new", "a.ini"}));
  }
}

// Once a run has exited 0, its text survives a power cut: the new file is flushed
// before it takes the name, and the directory after the rename that replaces the
// file or the link that creates it (fsync of the directory, as strace shows it);
// also where the file system has no unnamed files, and the created file is renamed
// from its hidden name to the free one.
TEST_F(SaveE2ETest, TheDirectoryIsFlushedOnceTheNameIsTheNewFiles) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace";
  const TTempDir traces;
  const std::string trace = traces.PathOf("trace");
  const std::string directory = std::filesystem::canonical(Dir.Path()).string();
  const struct {
    std::string Name;
    bool Exists;
    bool Unnamed;
    std::string Naming;  // the call that gives the new file the name
  } rows[] = {
      {"replaced", true, true, "renameat("},
      {"created", false, true, "linkat("},
      {"created without unnamed files", false, false, "renameat2("},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    unlink(Path.c_str());
    if (row.Exists) WriteFileBytes(Path, "[S]\nk=v\n\n");
    TRunOptions options = UnderStrace({});
    options.Wrapper = {
        "strace", "-f", "-y", "-o", trace, "-e", "trace=fdatasync,fsync,linkat,renameat,renameat2"};
    if (!row.Unnamed) options.BeforeExec = RefuseUnnamedFiles;
    ExpectSuccess(RunIniedit({Path, "S", "k", "w"}, options));
    EXPECT_EQ(ReadFileBytes(Path), "[S]\nk=w\n\n");
    std::istringstream lines(ReadFileBytes(trace));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    const auto first = [&](size_t from, const std::function<bool(const std::string&)>& test) {
      return std::find_if(calls.begin() + static_cast<ptrdiff_t>(from), calls.end(), test) -
             calls.begin();
    };
    const auto succeeded = [](const std::string& call) { return call.ends_with(" = 0"); };
    const size_t flushed = first(0, [&](const std::string& call) {
      return call.find("fdatasync(") != std::string::npos && succeeded(call);
    });
    const size_t named = first(0, [&](const std::string& call) {
      return call.find(row.Naming) != std::string::npos &&
             call.find(directory + ">, \"a.ini\"") != std::string::npos && succeeded(call);
    });
    const size_t synced = first(named, [&](const std::string& call) {
      return call.find("fsync(") != std::string::npos &&
             call.find("<" + directory + ">)") != std::string::npos && succeeded(call);
    });
    EXPECT_LT(flushed, named);
    EXPECT_LT(named, calls.size());
    EXPECT_LT(synced, calls.size()) << ReadFileBytes(trace);
  }
}

// A single file mounted over the path (as containers get their configuration)
// cannot be renamed over: it is rewritten in place. The mount lives in a mount
// namespace of this test process, which the run inherits.
TEST_F(SaveE2ETest, BindMountedFileIsSavedInPlace) {
  const std::string source = Dir.PathOf("source.ini");
  WriteFileBytes(source, "[S]\nk=v\n\n");
  WriteFileBytes(Path, "");
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(source.c_str(), Path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot mount a file here";
  }
  ExpectSuccess(RunIniedit({Path, "S", "k", "w"}));
  EXPECT_EQ(ReadFileBytes(source), "[S]\nk=w\n\n");
  umount(Path.c_str());
  EXPECT_EQ(ReadFileBytes(Path), "");
  EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"a.ini", "source.ini"}));
}

// In a directory where names can be added but never removed (append-only, chattr
// +a), the file is rewritten in place: a new file renamed over it would have to
// leave its hidden name, which it cannot, and would stay there for good.
TEST_F(SaveE2ETest, AppendOnlyDirectoryGetsTheFileRewrittenInPlace) {
  WriteFileBytes(Path, "[S]\nk=v\n\n");
  const ino_t inode = StatOf(Path).st_ino;
  const int directory = open(Dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  const bool appendOnly = ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 &&
                          (flags |= FS_APPEND_FL, ioctl(directory, FS_IOC_SETFLAGS, &flags) == 0);
  TRunResult result;
  std::vector<std::string> names;
  if (appendOnly) {
    result = RunIniedit({Path, "S", "k", "w"});
    names = NamesIn(Dir.Path());
    flags &= ~FS_APPEND_FL;
    ioctl(directory, FS_IOC_SETFLAGS, &flags);
  }
  close(directory);
  if (!appendOnly) GTEST_SKIP() << "no append-only directories here";
  ExpectSuccess(result);
  EXPECT_EQ(ReadFileBytes(Path), "[S]\nk=w\n\n");
  EXPECT_EQ(StatOf(Path).st_ino, inode);
  EXPECT_EQ(names, std::vector<std::string>{"a.ini"});
}

// Runs command with the shell; whether it succeeded.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Makes a file system of size in the file image with mkfs (a command that takes
// the image last) and mounts it at mountPoint, in a mount namespace of this test
// process that the shell's commands inherit; whether that worked.
bool MountNewImage(const std::string& size, const std::string& mkfs, const std::string& image,
                   const std::string& mountPoint) {
  mkdir(mountPoint.c_str(), 0755);
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         Shell("truncate -s " + size + " " + image + " && " + mkfs + " " + image +
               " >/dev/null 2>&1 && mount -o loop " + image + " " + mountPoint);
}

// A full copy-on-write file system, where rewriting a file in place needs new
// space as much as writing a new one: a save fails there, and leaves a replaced
// file as it was; a hard-linked file, rewritten in place, cannot be put back
// either, which the report says. A small btrfs image.
TEST_F(SaveE2ETest, FullCopyOnWriteFileSystem) {
  const std::string mountPoint = Dir.PathOf("mnt");
  if (!MountNewImage("120M", "mkfs.btrfs -q --mixed", Dir.PathOf("btrfs.img"), mountPoint)) {
    GTEST_SKIP() << "cannot make a btrfs file system here";
  }
  const std::string path = mountPoint + "/a.ini";
  const std::string old = LargeText("1") + LargeText("2") + LargeText("3") + LargeText("4");
  const struct {
    std::string Name;
    bool Linked;
    std::string FailureClass;
    std::string Message;
  } rows[] = {
      {"replaced file", false, "EWriteError", "Stream write error"},
      {"hard-linked file in place", true, "EFRestoreError",
       "Cannot restore file " + path + ", which may now be damaged"},
  };
  const std::string reason = "No space left on device";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(Shell("rm -f " + mountPoint + "/* && sync"));
    WriteFileBytes(path, old);
    if (row.Linked) link(path.c_str(), (mountPoint + "/hard.ini").c_str());
    // Full but for 1 MiB, which the save starts writing into.
    ASSERT_TRUE(
        Shell("cd " + mountPoint +
              " && dd if=/dev/zero of=room bs=1M count=1 2>/dev/null && "
              "{ dd if=/dev/zero of=filler bs=64k 2>/dev/null; sync; } && rm room && sync"));
    ExpectReport(RunIniedit({path, "A", "x", "new"}), row.FailureClass, row.Message, path, reason);
    if (!row.Linked) {
      EXPECT_EQ(ReadFileBytes(path), old);
      EXPECT_EQ(NamesIn(mountPoint), (std::vector<std::string>{"a.ini", "filler"}));
    }
  }
  umount(mountPoint.c_str());
}

// On a file system that keeps whole seconds (ext2 with small inodes), a change
// within the second that a file was last changed in would not show in its change
// time, so a query of a file just saved reads it twice (strace counts the reads)
// and keeps the text that both reads agree on, rather than reading it again until
// its change time could show a change, up to two seconds later.
TEST_F(SaveE2ETest, QueriesReadFilesWhoseTimesKeepWholeSeconds) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace";
  const std::string mountPoint = Dir.PathOf("mnt");
  if (!MountNewImage("8M", "mkfs.ext2 -q -I 128", Dir.PathOf("ext2.img"), mountPoint)) {
    GTEST_SKIP() << "cannot make an ext2 file system here";
  }
  const std::string path = mountPoint + "/a.ini";
  for (const std::string value : {"1", "2", "3"}) {
    SCOPED_TRACE(value);
    ExpectSuccess(RunIniedit({path, "S", "k", value}));
    ASSERT_EQ(StatOf(path).st_ctim.tv_nsec, 0);
    const std::string trace = Dir.PathOf("trace");
    TRunOptions options = UnderStrace({});
    options.Wrapper = {"strace", "-f", "-y", "-o", trace, "-e", "trace=pread64"};
    const TRunResult query = RunIniedit({"--get", path, "S", "k"}, options);
    EXPECT_EQ(query.Stdout, value + "\n");
    EXPECT_EQ(query.Stderr, "");
    EXPECT_EQ(query.ExitStatus, 0);
    std::istringstream calls(ReadFileBytes(trace));
    int reads = 0;
    for (std::string call; std::getline(calls, call);) {
      reads += call.find(" pread64(") != call.npos && call.find("/a.ini>") != call.npos;
    }
    // One read only where the machine was so slow that the change time can
    // show a change by the time the query looks.
    EXPECT_LE(reads, 2);
  }
  umount(mountPoint.c_str());
}

// A change that changes nothing writes nothing: the file keeps its bytes, inode
// and times. A removal from a missing file creates none.
TEST_F(SaveE2ETest, NothingIsWrittenWhenNothingChanges) {
  const std::string text = "[S]\nk=v\n\n";
  const struct {
    std::string Name;
    std::vector<std::string> Change;
  } rows[] = {
      {"the value it has", {"S", "k", "v"}},
      {"a missing section removed", {"T"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(Path, text);
    const struct stat before = StatusLongUnchanged(Path);
    std::vector<std::string> args = {Path};
    args.insert(args.end(), row.Change.begin(), row.Change.end());
    ExpectSuccess(RunIniedit(args));
    EXPECT_EQ(ReadFileBytes(Path), text);
    ExpectUnwritten(Path, before);
  }
  unlink(Path.c_str());
  ExpectSuccess(RunIniedit({Path, "S"}));
  EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{});
}

// Failures that only the disk reports, made by strace's fault injection: a flush
// or a rename that fails is a failed save, after which the file is as it was (a
// failed rename is no reason to save in place); a put-back that fails too has its
// own report.
TEST_F(SaveE2ETest, FailedFlushLeavesTheOldFile) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace";
  const std::string old = "[S]\nk=v\n\n";
  const std::string hard = Dir.PathOf("hard.ini");
  const struct {
    std::string Name;
    bool Linked;
    std::vector<std::string> Faults;
    std::string FailureClass;
    std::string Message;
    std::string Reason;
    bool Restored;
  } rows[] = {
      {"replaced file",
       false,
       {"fdatasync:error=EIO"},
       "EWriteError",
       "Stream write error",
       "Input/output error",
       true},
      {"replaced file, the rename fails",
       false,
       {"renameat:error=EIO"},
       "EWriteError",
       "Stream write error",
       "Input/output error",
       true},
      {"in place",
       true,
       {"fdatasync:error=EIO:when=2"},
       "EWriteError",
       "Stream write error",
       "Input/output error",
       true},
      {"in place, the put-back fails",
       true,
       {"fdatasync:error=EIO:when=2", "pwrite64:error=ENOSPC:when=2+",
        "copy_file_range:error=ENOSPC:when=2+"},
       "EFRestoreError",
       "Cannot restore file " + Path + ", which may now be damaged",
       "No space left on device",
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    unlink(hard.c_str());
    WriteFileBytes(Path, old);
    if (row.Linked) link(Path.c_str(), hard.c_str());
    std::vector<std::string> arguments;
    for (const std::string& fault : row.Faults) {
      arguments.push_back("-e");
      arguments.push_back("inject=" + fault);
    }
    ExpectReport(RunIniedit({Path, "S", "k", "longer"}, UnderStrace(arguments)), row.FailureClass,
                 row.Message, Path, row.Reason);
    EXPECT_EQ(ReadFileBytes(Path) == old, row.Restored);
    EXPECT_EQ(NamesIn(Dir.Path()).size(), row.Linked ? 2u : 1u);
  }
}

}  // namespace
