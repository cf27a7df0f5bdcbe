/*
 * Checks file streams from opening to closing: which exception a failed open or create raises,
 * what a save leaves on disk, and how links, locks and directories are treated. Save and Load wrap
 * the two factory functions, and most tests go through them. Cases that depend on permissions run
 * as nobody, while the setup and the final look at the files stay with the user running the test.
 * That user must be able to give files away with chown.
 */
#include "iniedit/file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_functions.h"
#include "iniedit/stream_errors.h"
#include "tests/record_lock.h"
#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace iniedit {

namespace {

// The stream is a temporary, destroyed at the end of the statement, so the descriptor is closed
// before Save returns and a following Load opens the file afresh.
void Save(const std::string& path, std::string_view text) {
  CreateForWriting(path)->WriteExactly(text.data(), static_cast<int32_t>(text.size()));
}

std::string Load(const std::string& path) { return ReadRestOfStream(*OpenForReading(path)); }

// Each row runs as nobody in a directory that nobody may search but not write,
// holding a file that nobody may read and write.
TEST(TFileStreamTest, OpenAndCreateFailAsTheFileAllows) {
  TTempDir dir;
  const std::string locked = dir.PathOf("locked");
  mkdir(locked.c_str(), 0755);
  const std::string plain = locked + "/plain.ini";
  const std::string writeOnly = locked + "/write-only.ini";
  const std::string readOnly = locked + "/read-only.ini";
  const std::string missing = locked + "/missing.ini";
  for (const std::string& path : {plain, writeOnly, readOnly}) WriteFileBytes(path, "[S]\nk=v\n");
  // Nobody owns plain.ini, so it can write the file although it cannot add or remove names in the
  // directory.
  chown(plain.c_str(), 65534, 65534);
  chmod(writeOnly.c_str(), 0222);
  chmod(readOnly.c_str(), 0444);
  // Nobody has to search the outer directory too, or every row would fail there and not at the
  // file it is about.
  chmod(dir.Path().c_str(), 0755);

  // An empty Outcome stands for a call that raised nothing. Otherwise the text holds the
  // exception's name and the path exactly as it was passed, so a relative path stays relative.
  const struct {
    std::string Name;
    std::function<void()> Call;
    std::string Outcome;
  } rows[] = {
      {"read a write-only file", [&] { Load(writeOnly); },
       "EFOpenError: Cannot open file " + writeOnly},
      {"read a missing file", [&] { Load(missing); }, "EFOpenError: Cannot open file " + missing},
      {"relative path as passed", [&] { Load("no/such.ini"); },
       "EFOpenError: Cannot open file no/such.ini"},
      {"create in a closed directory", [&] { Save(missing, "x"); },
       "EFCreateError: Cannot create file " + missing},
      {"create a write-only file", [&] { Save(writeOnly, "x"); },
       "EFCreateError: Cannot create file " + writeOnly},
      {"create a read-only file", [&] { Save(readOnly, "x"); },
       "EFCreateError: Cannot create file " + readOnly},
      {"create a directory", [&] { Save(locked, "x"); },
       "EFCreateError: Cannot create file " + locked},
      {"rewrite a writable file in a closed directory", [&] { Save(plain, "new\n"); }, ""},
  };
  // Taken before the rows run: the last one must write into the same inode, since a closed
  // directory leaves no way to put a new file in its place.
  const ino_t plainInode = StatOf(plain).st_ino;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // Outcome runs inside the call made as nobody, so the exception is already text when it comes
    // back.
    EXPECT_EQ(RunAsNobody([&] { return Outcome(row.Call); }), row.Outcome);
  }
  EXPECT_EQ(ReadFileBytes(plain), "new\n");
  EXPECT_EQ(StatOf(plain).st_ino, plainInode);
  // A refused create must not have truncated the file first.
  EXPECT_EQ(ReadFileBytes(writeOnly), "[S]\nk=v\n");
  EXPECT_EQ(ReadFileBytes(readOnly), "[S]\nk=v\n");
  EXPECT_FALSE(PathExists(missing));
}

// When the constructor throws, ~TFileStream does not run, so a descriptor opened on the way to the
// failure must be closed before the exception leaves.
TEST(TFileStreamTest, FailedConstructionLeavesNothingOpen) {
  TTempDir dir;
  const std::string large = dir.PathOf("large");
  WriteFileBytes(large, "");
  // One byte above the limit, so both opening and creating refuse the file for its size, not for
  // its permissions.
  ASSERT_EQ(truncate(large.c_str(), MaxFileSize + 1), 0);
  // Counted after the setup, so that only the three failing calls can change the number.
  const int before = OpenDescriptorCount();
  EXPECT_EQ(Outcome([&] { Load(large); }), "EFOpenError: Cannot open file " + large);
  EXPECT_EQ(Outcome([&] { Save(large, ""); }), "EFCreateError: Cannot create file " + large);
  EXPECT_EQ(Outcome([&] { Save(dir.Path(), ""); }),
            "EFCreateError: Cannot create file " + dir.Path());
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(TFileStreamTest, SizeAndPositionOfOpenedStreams) {
  TTempDir dir;
  const std::string empty = dir.PathOf("empty.ini");
  WriteFileBytes(empty, "");
  const auto emptyStream = OpenForReading(empty);
  EXPECT_EQ(emptyStream->StreamSize(), 0);
  EXPECT_EQ(emptyStream->StreamPosition(), 0);

  const std::string file = dir.PathOf("a.ini");
  WriteFileBytes(file, "[S]\nk=v\n");
  const auto stream = OpenForReading(file);
  // Moves off the start first, so the checks below show that asking for the size (8) leaves the
  // position at 5.
  EXPECT_EQ(stream->Seek(5, SeekOrigin::FromBeginning), 5);
  EXPECT_EQ(stream->StreamSize(), 8);
  EXPECT_EQ(stream->StreamPosition(), 5);

  // A directory opens for reading, and reads as nothing.
  const auto directory = OpenForReading(dir.Path());
  char byte;
  // Linux fails read(2) on a directory with EISDIR; ReadUpTo gives 0 for it and raises nothing.
  EXPECT_EQ(directory->ReadUpTo(&byte, 1), 0);
}

// A save through links changes the file that they name: a symbolic link stays a
// link, a hard link sees the new bytes, and a dangling link gets its file.
TEST(TFileStreamTest, CreateFollowsLinksAndKeepsTheFile) {
  TTempDir dir;
  const std::string file = dir.PathOf("a.ini");
  const std::string hard = dir.PathOf("hard.ini");
  const std::string soft = dir.PathOf("soft.ini");
  const std::string dangling = dir.PathOf("dangling.ini");
  WriteFileBytes(file, "[S]\nk=v\n");
  link(file.c_str(), hard.c_str());
  symlink(file.c_str(), soft.c_str());
  symlink(dir.PathOf("target.ini").c_str(), dangling.c_str());
  const ino_t inode = StatOf(file).st_ino;

  // Goes through the symbolic link and truncates a.ini in place, which is why the hard link,
  // another name of the same inode, shows the new text.
  Save(soft, "[T]\n");
  // The target does not exist yet, so the create makes target.ini at the far end of the link.
  Save(dangling, "[U]\n");

  struct stat link = {};
  // lstat looks at the link itself; stat would describe a.ini and could not show whether the link
  // survived.
  ASSERT_EQ(lstat(soft.c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(ReadFileBytes(hard), "[T]\n");
  EXPECT_EQ(StatOf(file).st_ino, inode);
  EXPECT_EQ(ReadFileBytes(dir.PathOf("target.ini")), "[U]\n");
}

// Neither opening nor creating takes or waits for a record lock.
TEST(TFileStreamTest, RecordLocksOfOthersAreIgnored) {
  TTempDir dir;
  const std::string file = dir.PathOf("a.ini");
  WriteFileBytes(file, "[S]\nk=v\n");
  const TRecordLockHolder holder(file);
  // Without the lock in place the calls below would succeed and prove nothing.
  ASSERT_TRUE(holder.Locked());
  EXPECT_EQ(Load(file), "[S]\nk=v\n");
  Save(file, "[T]\n");
  EXPECT_EQ(Load(file), "[T]\n");
}

}  // namespace

}  // namespace iniedit
