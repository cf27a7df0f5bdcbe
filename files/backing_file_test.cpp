#include "files/backing_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/file_functions.h"
#include "files/text_sink.h"
#include "iniedit/exception.h"
#include "tests/record_lock.h"
#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace iniedit {

namespace {

constexpr std::chrono::milliseconds NoWait{0};
constexpr std::chrono::milliseconds ShortWait{50};

// How many of this process's descriptors are open on the file at path.
int DescriptorsOn(const std::string& path) {
  struct stat target;
  if (stat(path.c_str(), &target) != 0) return 0;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat status;
    if (stat(entry.path().c_str(), &status) == 0 && status.st_dev == target.st_dev &&
        status.st_ino == target.st_ino) {
      ++count;
    }
  }
  return count;
}

// Lowers the file-size limit for its lifetime.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    rlimit lowered = Saved;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &Saved); }

 private:
  rlimit Saved;
};

// A render that appends text in the given pieces, from the asked position on.
TBackingFile::TRenderText Pieces(std::vector<std::string> pieces) {
  return [pieces = std::move(pieces)](TTextSink& sink, int64_t from) {
    for (const std::string_view piece : pieces) {
      const size_t skipped = std::min(piece.size(), static_cast<size_t>(from));
      from -= static_cast<int64_t>(skipped);
      sink.Append(piece.substr(skipped));
    }
  };
}

// Makes file hold text, none of which is known to be there already.
template <typename TFile>
void SaveText(TFile&& file, const std::string& text) {
  file.Save(static_cast<int64_t>(text.size()), 0, Pieces({text}));
}

// The bytes that file loaded.
template <typename TFile>
std::string Loaded(TFile&& file) {
  return std::string(file.TakeContent().View());
}

class TBackingFileTest : public ::testing::Test {
 protected:
  void SetUp() override { chmod(Dir.Path().c_str(), 0755); }

  TTempDir Dir;
  const std::string Path = Dir.PathOf("a.ini");
};

// A file with a second hard link is rewritten in place, growing and shrinking:
// inode, permission bits, the hard link and the symbolic link it was reached
// through all stay.
TEST_F(TBackingFileTest, HardLinkedFileIsSavedInPlace) {
  const std::string hard = Dir.PathOf("hard.ini");
  const std::string soft = Dir.PathOf("soft.ini");
  WriteFileBytes(Path, "[S]\nk=v\n");
  chmod(Path.c_str(), 0640);
  link(Path.c_str(), hard.c_str());
  symlink(Path.c_str(), soft.c_str());
  const ino_t inode = StatOf(Path).st_ino;

  TBackingFile file(soft);
  EXPECT_EQ(Loaded(file), "[S]\nk=v\n");
  for (const std::string text : {"[S]\nk=v\nlonger=yes\n\n", "[T]\n", ""}) {
    SCOPED_TRACE(text);
    SaveText(file, text);
    EXPECT_EQ(ReadFileBytes(hard), text);
    EXPECT_EQ(StatOf(Path).st_ino, inode);
    EXPECT_EQ(StatOf(Path).st_mode & 07777, 0640u);
    struct stat link = {};
    ASSERT_EQ(lstat(soft.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
  }
}

// The value of the extended attribute name of the file at path; "-" when it has
// none.
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  return size < 0 ? "-" : value.substr(0, static_cast<size_t>(size));
}

// An access ACL as the kernel stores it: the owner may read and write, user 1234,
// the group and the mask may read, others nothing.
std::string ReadingAcl() {
  const struct {
    uint16_t Tag;
    uint16_t Permissions;
    uint32_t Id;
  } entries[] = {{0x01, 6, UINT32_MAX},
                 {0x02, 4, 1234},
                 {0x04, 4, UINT32_MAX},
                 {0x10, 4, UINT32_MAX},
                 {0x20, 0, UINT32_MAX}};
  const uint32_t version = 2;
  std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

// The inode flags of the file at path, as chattr(1) sets them; -1 where the file
// system has none.
int InodeFlags(const std::string& path) {
  const TFileHandle file(open(path.c_str(), O_RDONLY));
  int flags = 0;
  return ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) == 0 ? flags : -1;
}

// Through a symbolic link, the file it leads to is replaced by a new one that has
// everything of the old but the content: owner and group (root gives them away),
// permission bits with the set-group-ID bit, a user attribute, an ACL and the
// no-dump flag, but not the default ACL that its directory would give a new file.
// The link stays, no other file is left, and the new file is held: its lock is
// this object's.
TEST_F(TBackingFileTest, ReplacesTheFileWithEverythingButItsContent) {
  const std::string soft = Dir.PathOf("soft.ini");
  WriteFileBytes(Path, "[S]\nk=v\n");
  symlink("a.ini", soft.c_str());
  chown(Path.c_str(), 65534, 65534);
  chmod(Path.c_str(), 02640);
  const std::string origin = "provisioning";
  const std::string acl = ReadingAcl();
  if (setxattr(Path.c_str(), "user.origin", origin.data(), origin.size(), 0) != 0 ||
      setxattr(Path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(Dir.Path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no extended attributes or ACLs here";
  }
  {
    const TFileHandle file(open(Path.c_str(), O_RDONLY));
    int flags = 0;
    if (ioctl(file.Get(), FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_NODUMP_FL;
      ioctl(file.Get(), FS_IOC_SETFLAGS, &flags);
    }
  }
  const int flags = InodeFlags(Path);
  const struct stat before = StatOf(Path);
  const std::string attributes[] = {"user.origin", "system.posix_acl_access", "security.selinux",
                                    "security.capability"};
  std::vector<std::string> values;
  for (const std::string& name : attributes) values.push_back(Attribute(Path, name.c_str()));

  TBackingFile file(soft);
  for (const std::string text : {"[S]\nk=w\n\n", "[S]\n"}) {
    SCOPED_TRACE(text);
    const ino_t replaced = StatOf(Path).st_ino;
    SaveText(file, text);
    EXPECT_EQ(ReadFileBytes(Path), text);
    const struct stat after = StatOf(Path);
    EXPECT_NE(after.st_ino, replaced);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(InodeFlags(Path), flags);
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(Attribute(Path, attributes[i].c_str()), values[i]) << attributes[i];
    }
    struct stat link = {};
    ASSERT_EQ(lstat(soft.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"a.ini", "soft.ini"}));
    EXPECT_EQ(Outcome([&] { TBackingFile(Path, NoWait); }),
              "EFLockError: Cannot lock file " + Path);
  }
  // A file without the ACL does not get the directory's default one.
  removexattr(Path.c_str(), "system.posix_acl_access");
  SaveText(file, "[T]\n");
  EXPECT_EQ(Attribute(Path, "system.posix_acl_access"), "-");
  EXPECT_EQ(StatOf(Path).st_mode, before.st_mode);
}

// Saving the text that the file holds writes nothing, on either way of saving: the
// file keeps its inode and its times. An empty text for a missing file creates
// the empty file.
TEST_F(TBackingFileTest, SameTextWritesNothing) {
  const std::string text = "[S]\nk=v\n\n";
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "hard-linked file" : "single file");
    unlink(Path.c_str());
    unlink(Dir.PathOf("hard.ini").c_str());
    WriteFileBytes(Path, text);
    if (linked) link(Path.c_str(), Dir.PathOf("hard.ini").c_str());
    const struct stat before = StatusLongUnchanged(Path);
    TBackingFile file(Path);
    EXPECT_EQ(file.Save(static_cast<int64_t>(text.size()), 0, Pieces({text})),
              TBackingFile::TSaveOutcome::Unchanged);
    EXPECT_EQ(file.Save(static_cast<int64_t>(text.size()), 0, Pieces({"[S]\n", "k=v\n", "\n"})),
              TBackingFile::TSaveOutcome::Unchanged);
    ExpectUnwritten(Path, before);
  }
  unlink(Path.c_str());
  EXPECT_EQ(TBackingFile(Path).Save(0, 0, Pieces({})), TBackingFile::TSaveOutcome::Written);
  EXPECT_EQ(ReadFileBytes(Path), "");
}

// A missing file is not created at the load, also behind a dangling link, but
// only by its save, whole; where nothing is saved, nothing appears.
TEST_F(TBackingFileTest, MissingFileAppearsOnlyWhenSaved) {
  const std::string link = Dir.PathOf("link.ini");
  symlink(Path.c_str(), link.c_str());
  const struct {
    std::string Name;
    std::string OpenedPath;
    bool Saves;
  } rows[] = {
      {"saved", Path, true},
      {"released", Path, false},
      {"saved through a dangling link", link, true},
      {"released through a dangling link", link, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    unlink(Path.c_str());
    {
      TBackingFile file(row.OpenedPath);
      EXPECT_EQ(Loaded(file), "");
      EXPECT_FALSE(PathExists(Path));
      if (row.Saves) SaveText(file, "[S]\n");
    }
    EXPECT_EQ(PathExists(Path), row.Saves);
    if (row.Saves) {
      EXPECT_EQ(ReadFileBytes(Path), "[S]\n");
    }
    EXPECT_EQ(NamesIn(Dir.Path()).size(), row.Saves ? 2u : 1u);
    struct stat status = {};
    EXPECT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

// A file that another run created after this one found the path missing is not
// saved over, as the text made for no file would: the save takes it in turn and
// hands its bytes over (Appeared), and the next save, of the text made from them,
// writes it. The other run creates it before this save, or while this save writes
// its new file, whose link then finds the name taken; that new file goes.
TEST_F(TBackingFileTest, FileCreatedMeanwhileIsHandedOverNotSavedOver) {
  for (const bool whileSaving : {false, true}) {
    SCOPED_TRACE(whileSaving ? "while the save writes" : "before the save");
    unlink(Path.c_str());
    TBackingFile file(Path);
    if (!whileSaving) SaveText(TBackingFile(Path), "[A]\n");
    const auto render = [&](TTextSink& sink, int64_t) {
      if (whileSaving) WriteFileBytes(Path, "[A]\n");
      sink.Append("[B]\n");
    };
    EXPECT_EQ(file.Save(4, 0, render), TBackingFile::TSaveOutcome::Appeared);
    EXPECT_EQ(Loaded(file), "[A]\n");
    EXPECT_EQ(ReadFileBytes(Path), "[A]\n");
    EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"a.ini"});
    EXPECT_EQ(Outcome([&] { TBackingFile(Path, NoWait); }),
              "EFLockError: Cannot lock file " + Path);
    EXPECT_EQ(file.Save(8, 4, Pieces({"[A]\n[B]\n"})), TBackingFile::TSaveOutcome::Written);
    EXPECT_EQ(ReadFileBytes(Path), "[A]\n[B]\n");
  }
}

TEST_F(TBackingFileTest, LockHeldElsewhereEndsTheWait) {
  WriteFileBytes(Path, "[S]\n");
  {
    const TBackingFile holder(Path);
    const int before = OpenDescriptorCount();
    EXPECT_EQ(Outcome([&] { TBackingFile(Path, ShortWait); }),
              "EFLockError: Cannot lock file " + Path);
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_EQ(ReadFileBytes(Path), "[S]\n");
  }
  EXPECT_EQ(Outcome([&] { SaveText(TBackingFile(Path, NoWait), "[T]\n"); }), "");
  EXPECT_EQ(ReadFileBytes(Path), "[T]\n");
}

// Reading waits for a writer, which may be in the middle of a save in place (here
// it has written part of its text and stopped): a reader that went ahead would
// keep that part. Other readers delay nothing, and nothing stays open or locked.
TEST_F(TBackingFileTest, ReadingWaitsForAWriterButNotForOtherReaders) {
  WriteFileBytes(Path, "[S]\nk=v\n");
  {
    const TBackingFile writer(Path);
    const TFileHandle writing(open(Path.c_str(), O_WRONLY));
    ASSERT_EQ(pwrite(writing.Get(), "[T]", 3, 0), 3);
    // Long enough after the write that a change made now would show.
    StatusLongUnchanged(Path);
    EXPECT_EQ(Outcome([&] { TBackingFile(Path, ShortWait, TBackingFile::TAccess::Read); }),
              "EFLockError: Cannot lock file " + Path);
    ASSERT_EQ(pwrite(writing.Get(), "[S]", 3, 0), 3);
  }
  const TFileHandle reader(open(Path.c_str(), O_RDONLY));
  ASSERT_EQ(flock(reader.Get(), LOCK_SH), 0);
  TBackingFile loaded(Path, NoWait, TBackingFile::TAccess::Read);
  EXPECT_EQ(Loaded(loaded), "[S]\nk=v\n");
  EXPECT_EQ(DescriptorsOn(Path), 1);
}

// Another process's record lock (fcntl) does not make the lock wait at all.
TEST_F(TBackingFileTest, RecordLocksOfOthersDoNotDelay) {
  WriteFileBytes(Path, "[S]\n");
  const TRecordLockHolder holder(Path);
  ASSERT_TRUE(holder.Locked());
  EXPECT_EQ(Outcome([&] { SaveText(TBackingFile(Path, NoWait), "[T]\n"); }), "");
  EXPECT_EQ(ReadFileBytes(Path), "[T]\n");
}

// Another process's lease on the file (as a file server takes for its clients) is
// broken by the open, as any program's open breaks it; it is neither a refusal of
// writing nor a reason to go on without the lock.
TEST_F(TBackingFileTest, LeasesOfOthersAreBrokenNotTakenAsRefusals) {
  WriteFileBytes(Path, "[S]\n");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The holder gives the lease up, by ending, when the kernel asks it to.
    signal(SIGIO, [](int) { _exit(0); });
    const int handle = open(Path.c_str(), O_RDONLY);
    if (handle < 0 || fcntl(handle, F_SETLEASE, F_RDLCK) != 0) _exit(2);
    if (write(ready[1], "r", 1) != 1) _exit(3);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the holder could not take its lease";
  close(ready[0]);
  EXPECT_EQ(Outcome([&] { SaveText(TBackingFile(Path, NoWait), "[T]\n"); }), "");
  EXPECT_EQ(ReadFileBytes(Path), "[T]\n");
  kill(holder, SIGKILL);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lease was not broken";
}

// The holder replaces the file while another waits for the lock on the old one:
// the waiter must load the file that the path names once it gets its turn.
TEST_F(TBackingFileTest, WaiterStartsOverWhenTheFileWasReplaced) {
  WriteFileBytes(Path, "old\n");
  auto holder = std::make_unique<TBackingFile>(Path);
  std::string loaded;
  std::thread waiter(
      [&] { loaded = Outcome([&] { loaded = Loaded(TBackingFile(Path)); }) + loaded; });
  for (int i = 0; i < 10000 && DescriptorsOn(Path) < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(DescriptorsOn(Path), 2);
  WriteFileBytes(Dir.PathOf("new.ini"), "new\n");
  rename(Dir.PathOf("new.ini").c_str(), Path.c_str());
  holder.reset();
  waiter.join();
  EXPECT_EQ(loaded, "new\n");
}

// Under a file-size limit the write fails (SIGXFSZ must not end the process) and
// the file keeps its bytes; the next save, without the limit, succeeds.
TEST_F(TBackingFileTest, FailedSavePutsTheFileBack) {
  const std::string old = "[S]\nkey=value\n\n";
  const std::string longer = "[S]\nkey=value\nanother=value\n\n";
  // Inside the growth, inside the old bytes, no size at all.
  for (const rlim_t bytes : {old.size() + 4, size_t{5}, size_t{0}}) {
    SCOPED_TRACE(bytes);
    WriteFileBytes(Path, old);
    const ino_t inode = StatOf(Path).st_ino;
    TBackingFile file(Path);
    {
      const TFileSizeLimit limit(bytes);
      EXPECT_EQ(Outcome([&] { SaveText(file, longer); }), "EWriteError: Stream write error");
    }
    EXPECT_EQ(ReadFileBytes(Path), old);
    EXPECT_EQ(StatOf(Path).st_ino, inode);
    SaveText(file, longer);
    EXPECT_EQ(ReadFileBytes(Path), longer);
  }
}

// A missing file whose save fails stays missing, and nothing is left beside it;
// the next save creates it.
TEST_F(TBackingFileTest, FailedSaveCreatesNothing) {
  TBackingFile file(Path);
  {
    const TFileSizeLimit limit(0);
    EXPECT_EQ(Outcome([&] { SaveText(file, "[S]\n"); }), "EWriteError: Stream write error");
  }
  EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{});
  SaveText(file, "[S]\n");
  EXPECT_EQ(ReadFileBytes(Path), "[S]\n");
}

// A text of several chunks, written in place (the file has a second hard link) as
// it is rendered; the file's bytes are read back for putting back when a later
// save fails.
TEST_F(TBackingFileTest, RenderedSaveWritesInPlaceAndIsPutBackLater) {
  WriteFileBytes(Path, "[S]\nk=v\n");
  link(Path.c_str(), Dir.PathOf("hard.ini").c_str());
  const ino_t inode = StatOf(Path).st_ino;
  const std::string line(1000, 'x');
  std::vector<std::string> lines(700, line + "\n");
  std::string text;
  for (const std::string& piece : lines) text += piece;
  TBackingFile file(Path);
  file.Save(static_cast<int64_t>(text.size()), 0, Pieces(lines));
  EXPECT_EQ(ReadFileBytes(Path), text);
  EXPECT_EQ(StatOf(Path).st_ino, inode);
  {
    const TFileSizeLimit limit(text.size() + 10);
    EXPECT_EQ(Outcome([&] { SaveText(file, text + text); }), "EWriteError: Stream write error");
  }
  EXPECT_EQ(ReadFileBytes(Path), text);
  SaveText(file, "[T]\n");
  EXPECT_EQ(ReadFileBytes(Path), "[T]\n");
}

// A save in place writes only what follows the bytes that the caller knows to be
// unchanged, keeps only the old bytes from there to put back, and a text of the
// file's size is compared from there too. The render gives other bytes than the
// file's for the unchanged part, so that writing or comparing them would show.
TEST_F(TBackingFileTest, SavesInPlaceOnlyAfterTheUnchangedBytes) {
  const std::string kept = "[A]\nk=v\n\n";
  const std::string old = kept + "[B]\nk=v\n\n";
  WriteFileBytes(Path, old);
  link(Path.c_str(), Dir.PathOf("hard.ini").c_str());
  const auto save = [&](TBackingFile& file, const std::string& rest) {
    file.Save(static_cast<int64_t>(kept.size() + rest.size()), static_cast<int64_t>(kept.size()),
              Pieces({std::string(kept.size(), '#'), rest}));
  };
  const struct stat before = StatusLongUnchanged(Path);
  TBackingFile file(Path);
  save(file, "[B]\nk=v\n\n");
  ExpectUnwritten(Path, before);
  {
    const TFileSizeLimit limit(old.size() + 2);
    EXPECT_EQ(Outcome([&] { save(file, "[B]\nk=longer\n\n"); }),
              "EWriteError: Stream write error");
  }
  EXPECT_EQ(ReadFileBytes(Path), old);
  save(file, "[B]\nk=w\nx=y\n\n");
  EXPECT_EQ(ReadFileBytes(Path), kept + "[B]\nk=w\nx=y\n\n");
}

// Whatever goes wrong in a rendered save, the file gets its bytes back, or a
// missing file stays missing: a render that breaks its promise, or throws, and a write
// that fails after whole chunks were written.
TEST_F(TBackingFileTest, FailedRenderedSavePutsTheFileBack) {
  const std::string old = "[S]\nkey=value\n\n";
  const std::string chunk(256 * 1024, 'c');
  const struct {
    std::string Name;
    int64_t Size;
    TBackingFile::TRenderText Render;
    rlim_t Limit;
    std::string Outcome;
  } rows[] = {
      {"fewer bytes than promised", 10, Pieces({"[S]\n"}), RLIM_INFINITY,
       "EWriteError: Stream write error"},
      {"more bytes than promised", 2, Pieces({"[S]\n"}), RLIM_INFINITY,
       "EWriteError: Stream write error"},
      {"a failure out of the render", 8,
       [](TTextSink& sink, int64_t) {
         sink.Append(std::string(300 * 1024, 'r'));
         throw Exception("render failed");
       },
       RLIM_INFINITY, "Exception: render failed"},
      {"the limit inside the third chunk", 3 * static_cast<int64_t>(chunk.size()),
       Pieces({chunk, chunk, chunk}), 2 * chunk.size() + 100, "EWriteError: Stream write error"},
  };
  for (const bool exists : {true, false}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.Name + (exists ? ", existing file" : ", missing file"));
      unlink(Path.c_str());
      if (exists) WriteFileBytes(Path, old);
      TBackingFile file(Path);
      {
        const TFileSizeLimit limit(row.Limit);
        EXPECT_EQ(Outcome([&] { file.Save(row.Size, 0, row.Render); }), row.Outcome);
      }
      if (exists) {
        EXPECT_EQ(ReadFileBytes(Path), old);
      } else {
        EXPECT_FALSE(PathExists(Path));
      }
    }
  }
}

TEST_F(TBackingFileTest, ReadOnlyFileLoadsButRefusesTheSave) {
  WriteFileBytes(Path, "[S]\n");
  chmod(Path.c_str(), 0644);
  EXPECT_EQ(RunAsNobody([&] {
              TBackingFile file(Path, NoWait);
              return Loaded(file) + Outcome([&] { SaveText(file, "[T]\n"); });
            }),
            "[S]\nEFCreateError: Cannot create file " + Path);
  EXPECT_EQ(ReadFileBytes(Path), "[S]\n");
}

// The largest file is read whole although one read(2) hands over at most 0x7ffff000
// bytes; one byte more is refused before anything is read. Sparse, so that the
// test needs the memory but not the disk; the last byte shows the end arrived.
TEST_F(TBackingFileTest, LargestFileLoadsAndALargerOneIsRefused) {
#if defined(INIEDIT_SANITIZED)
  // Its two gigabytes took a quarter of a minute there, and the loop it tests
  // does the same under the sanitizers as in the optimised build, which runs it.
  GTEST_SKIP() << "reads 2 GB: run by the optimised build";
#endif
  WriteFileBytes(Path, "");
  {
    const TFileHandle sparse(open(Path.c_str(), O_WRONLY));
    ASSERT_EQ(pwrite(sparse.Get(), "x", 1, MaxFileSize - 1), 1);
  }
  {
    TBackingFile file(Path, NoWait);
    const TByteBuffer content = file.TakeContent();
    ASSERT_EQ(content.Size(), static_cast<size_t>(MaxFileSize));
    EXPECT_EQ(content.Data()[0], '\0');
    EXPECT_EQ(content.Data()[MaxFileSize - 1], 'x');
  }
  ASSERT_EQ(truncate(Path.c_str(), MaxFileSize + 1), 0);
  const int before = OpenDescriptorCount();
  EXPECT_EQ(Outcome([&] { TBackingFile{Path}; }), "EFOpenError: Cannot open file " + Path);
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_EQ(StatOf(Path).st_size, MaxFileSize + 1);
}

// Only a regular file (or none) is taken for editing: anything else is refused
// before it is opened, so that a FIFO keeps what its writer gave it. Reading only,
// a FIFO is read until its writers are done, and a character device as it comes;
// a directory is refused either way. Nothing stays open.
TEST_F(TBackingFileTest, OnlyRegularFilesAreEditedAndPipesAndDevicesRead) {
  const std::string fifo = Dir.PathOf("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // A reader of the test's own keeps what the pipe is given until a run reads it.
  const TFileHandle keeper(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  {
    const TFileHandle writer(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_EQ(write(writer.Get(), "[S]\nk=v\n", 8), 8);
  }
  const auto refused = [](const std::string& path) {
    return "EFOpenError: Cannot open file " + path;
  };
  const struct {
    std::string Path;
    std::string Edited;  // the outcome of taking it for editing
    std::string Read;    // what reading only loads, or its outcome
  } rows[] = {
      {fifo, refused(fifo), "[S]\nk=v\n"},
      {"/dev/null", refused("/dev/null"), ""},
      {Dir.Path(), refused(Dir.Path()), refused(Dir.Path())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Path);
    const int before = OpenDescriptorCount();
    EXPECT_EQ(Outcome([&] { TBackingFile(row.Path, NoWait); }), row.Edited);
    std::string loaded;
    EXPECT_EQ(Outcome([&] {
                loaded = Loaded(TBackingFile(row.Path, NoWait, TBackingFile::TAccess::Read));
              }) + loaded,
              row.Read);
    EXPECT_EQ(OpenDescriptorCount(), before);
  }
}

}  // namespace

}  // namespace iniedit
