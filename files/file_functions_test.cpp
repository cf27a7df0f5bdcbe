/*
 * Runs the descriptor functions on real files in a temporary directory and checks return values,
 * errno and what is left on disk. The fixture builds the objects anew for each test, so a test may
 * rewrite a.ini without disturbing another. Lookups are repeated as nobody, since root passes
 * permission checks that would stop other users. Several tests compare the count of open
 * descriptors before and after, so that a refused open that leaks one is noticed.
 */
#include "files/file_functions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace iniedit {

namespace {

constexpr uint16_t ReadOnly = 0x0020;  // read only, deny write
// The two lowest bits select the access: 0x0022 & 3 is 2, both directions, while 0x0020 & 3 is 0,
// reading only.
constexpr uint16_t ReadWrite = 0x0022;

// A directory with one object of each kind that the existence test tells apart.
class FileFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nobody needs search permission here, or its lookups would all fail whatever the object.
    chmod(Dir.Path().c_str(), 0755);
    WriteFileBytes(File, "[S]\nk=v\n");
    WriteFileBytes(Bare, "x");
    chmod(Bare.c_str(), 0);
    mkdir(Sub.c_str(), 0755);
    mkdir(Closed.c_str(), 0700);
    WriteFileBytes(Closed + "/inside.ini", "x");
    symlink(File.c_str(), Link.c_str());
    symlink(Dir.PathOf("missing").c_str(), Dangling.c_str());
  }

  // Must stay the first member: the paths below are initialised from it, in order of declaration.
  TTempDir Dir;
  const std::string File = Dir.PathOf("a.ini");
  const std::string Bare = Dir.PathOf("bare.ini");  // no permission bits at all
  const std::string Sub = Dir.PathOf("sub");
  const std::string Closed = Dir.PathOf("closed");  // not searchable by nobody
  const std::string Link = Dir.PathOf("link.ini");
  const std::string Dangling = Dir.PathOf("dangling.ini");
};

// Existence depends on search permission along the path, not on the object's own bits: nobody
// finds bare.ini with mode 0, but not inside.ini, which lies behind a directory of mode 0700.
TEST_F(FileFunctionsTest, PathExistsFollowsLinksAndIgnoresPermissions) {
  const struct {
    std::string Path;
    bool AsRoot;
    bool AsNobody;
  } rows[] = {
      {File, true, true},
      {Sub, true, true},
      {Bare, true, true},
      {Link, true, true},
      {Dangling, false, false},
      {"", false, false},
      {Dir.PathOf("missing"), false, false},
      {Closed + "/inside.ini", true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Path);
    EXPECT_EQ(PathExists(row.Path), row.AsRoot);
    EXPECT_EQ(RunAsNobody([&] { return PathExists(row.Path) ? "yes" : "no"; }),
              row.AsNobody ? "yes" : "no");
  }
}

TEST_F(FileFunctionsTest, OpenUsesOnlyTheAccessBits) {
  const int32_t reading = FileHandleOpen(File, ReadOnly);
  ASSERT_GE(reading, 0);
  char byte;
  EXPECT_EQ(FileHandleRead(reading, &byte, 1), 1);
  EXPECT_EQ(FileHandleWrite(reading, "x", 1), -1);
  FileHandleClose(reading);

  const int32_t both = FileHandleOpen(File, ReadWrite);
  ASSERT_GE(both, 0);
  // Writing starts at offset 0 and cuts nothing, so only "[" is replaced and the other seven bytes
  // stay.
  EXPECT_EQ(FileHandleWrite(both, "#", 1), 1);
  FileHandleClose(both);
  EXPECT_EQ(ReadFileBytes(File), "#S]\nk=v\n");

  const int before = OpenDescriptorCount();
  // Access bits of 3 name none of the three accesses, so the open is refused even though the file
  // exists.
  EXPECT_EQ(FileHandleOpen(File, 0x0003), -1);
  EXPECT_EQ(FileHandleOpen(Dangling, ReadOnly), -1);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// The largest file that opens is 2^31 - 1 bytes; one byte more is refused, and
// creation refuses it too without cutting it.
TEST_F(FileFunctionsTest, RegularFilesOf2To31BytesAreRefused) {
  const std::string largest = Dir.PathOf("largest");
  const std::string large = Dir.PathOf("large");
  WriteFileBytes(largest, "");
  WriteFileBytes(large, "");
  // Growing a file by truncate stores no data on file systems with sparse files, so the test needs
  // no 2 GiB of disk.
  ASSERT_EQ(truncate(largest.c_str(), MaxFileSize), 0);
  ASSERT_EQ(truncate(large.c_str(), MaxFileSize + 1), 0);

  const int before = OpenDescriptorCount();
  const int32_t handle = FileHandleOpen(largest, ReadOnly);
  EXPECT_GE(handle, 0);
  FileHandleClose(handle);
  // Cleared so that an EOVERFLOW left by an earlier call cannot satisfy the check.
  errno = 0;
  EXPECT_EQ(FileHandleOpen(large, ReadOnly), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  errno = 0;
  EXPECT_EQ(FileHandleCreate(large, 0666), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  // The unchanged size shows that the refusal came before any truncation.
  EXPECT_EQ(StatOf(large).st_size, MaxFileSize + 1);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(FileFunctionsTest, CreateTruncatesInPlaceOrCreatesLessTheUmask) {
  const ino_t inode = StatOf(File).st_ino;
  chmod(File.c_str(), 0640);
  const int32_t handle = FileHandleCreate(File, 0666);
  ASSERT_GE(handle, 0);
  FileHandleClose(handle);
  EXPECT_EQ(ReadFileBytes(File), "");
  EXPECT_EQ(StatOf(File).st_ino, inode);
  // The 0666 passed above applies only to a file being made; an existing one keeps its mode.
  EXPECT_EQ(StatOf(File).st_mode & 07777, 0640u);

  // Each mode is 0666 without the umask's bits: 0666 & ~022 is 0644.
  const struct {
    mode_t Umask;
    mode_t Mode;
  } rows[] = {{022, 0644}, {077, 0600}, {0, 0666}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Umask);
    // The umask is part of the name (022 gives "new18", in decimal), so each row makes a new file.
    const std::string path = Dir.PathOf("new" + std::to_string(row.Umask));
    const mode_t saved = umask(row.Umask);
    const int32_t created = FileHandleCreate(path, 0666);
    // The umask belongs to the whole process, so it is restored before an assertion can leave the
    // test.
    umask(saved);
    ASSERT_GE(created, 0);
    FileHandleClose(created);
    EXPECT_EQ(StatOf(path).st_mode & 07777, row.Mode);
    EXPECT_EQ(ReadFileBytes(path), "");
  }
}

TEST_F(FileFunctionsTest, SeekPassesTheLow32BitsAndRefusesLargerPositions) {
  const int32_t handle = FileHandleOpen(File, ReadOnly);
  ASSERT_GE(handle, 0);
  // 2^32 + 5 has 5 in its low 32 bits, and that is the offset used.
  EXPECT_EQ(FileHandleSeek(handle, (int64_t{1} << 32) + 5, SeekOrigin::FromBeginning), 5);
  // The file has 8 bytes, so one before the end is 7.
  EXPECT_EQ(FileHandleSeek(handle, -1, SeekOrigin::FromEnd), 7);
  EXPECT_EQ(FileHandleSeek(handle, -10, SeekOrigin::FromBeginning), -1);
  // Seeking past the end is allowed; this leaves the position at 2^31 - 1, where the next step of
  // 1 gives a position that int32_t cannot hold.
  EXPECT_EQ(FileHandleSeek(handle, MaxFileSize, SeekOrigin::FromBeginning), MaxFileSize);
  errno = 0;
  EXPECT_EQ(FileHandleSeek(handle, 1, SeekOrigin::FromCurrent), -1);
  EXPECT_EQ(errno, EOVERFLOW);
  FileHandleClose(handle);
}

TEST_F(FileFunctionsTest, NegativeCountsAreRefused) {
  const int32_t handle = FileHandleOpen(File, ReadWrite);
  ASSERT_GE(handle, 0);
  char buffer[8];
  errno = 0;
  // Converted to size_t, -1 would ask for an enormous transfer, so it has to be refused before the
  // system call.
  EXPECT_EQ(FileHandleRead(handle, buffer, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(FileHandleWrite(handle, buffer, INT32_MIN), -1);
  FileHandleClose(handle);
  EXPECT_EQ(ReadFileBytes(File), "[S]\nk=v\n");
}

}  // namespace

}  // namespace iniedit
