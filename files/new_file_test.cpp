#include "files/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace iniedit {

namespace {

// Makes the new file for name, writes text into it and links it in.
TNewFile::TLinked LinkText(const std::string& name, const std::string& text) {
  const std::unique_ptr<TNewFile> file = TNewFile::Make(name, 0644);
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(pwrite(file->Handle(), text.data(), text.size(), 0),
            static_cast<ssize_t>(text.size()));
  return file->Link();
}

// Linking never replaces: where the name is taken, the new file goes and what has
// the name stays. Where it is free, the file takes it whole, with the mode asked
// for less the umask.
TEST(TNewFileTest, LinkTakesOnlyAFreeName) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  const mode_t mask = umask(022);
  EXPECT_EQ(LinkText(path, "first\n"), TNewFile::TLinked::Linked);
  EXPECT_EQ(LinkText(path, "second\n"), TNewFile::TLinked::Taken);
  umask(mask);
  EXPECT_EQ(ReadFileBytes(path), "first\n");
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u & ~022u);
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"a.ini"});
}

// What the holder of a file's lock removes beside it: the caller's regular files
// under its hidden names whose lock is free, and a second link of the file itself
// under such a name, but nothing that a run still saving holds, nothing of another
// user's, no other kind of object and no other name.
TEST(TNewFileTest, RemovesOnlyWhatKilledRunsLeft) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  WriteFileBytes(path, "[S]\n");
  const auto file = [&](const std::string& name) {
    WriteFileBytes(name, "[S]\n");
    return TFileHandle();
  };
  const struct {
    std::string Name;
    std::string Entry;
    std::function<TFileHandle(const std::string&)> Make;  // keeps what it returns open
    bool Removed;
  } rows[] = {
      {"the caller's file", ".a.ini.iniedit-Ab3dE6gH9j", file, true},
      {"a second link of the file", ".a.ini.iniedit-Zz09yY8xX7",
       [&](const std::string& name) {
         link(path.c_str(), name.c_str());
         return TFileHandle();
       },
       true},
      {"a file whose lock is held", ".a.ini.iniedit-0000000000",
       [](const std::string& name) {
         WriteFileBytes(name, "");
         TFileHandle held(open(name.c_str(), O_RDONLY));
         flock(held.Get(), LOCK_EX);
         return held;
       },
       false},
      {"another user's file", ".a.ini.iniedit-1111111111",
       [&](const std::string& name) {
         file(name);
         chown(name.c_str(), 65534, 65534);
         return TFileHandle();
       },
       false},
      {"a directory", ".a.ini.iniedit-2222222222",
       [](const std::string& name) {
         mkdir(name.c_str(), 0755);
         return TFileHandle();
       },
       false},
      {"a symbolic link", ".a.ini.iniedit-3333333333",
       [&](const std::string& name) {
         symlink(path.c_str(), name.c_str());
         return TFileHandle();
       },
       false},
      {"a random part one letter short", ".a.ini.iniedit-444444444", file, false},
      {"a random part with a dot", ".a.ini.iniedit-55555.5555", file, false},
      {"another file's hidden name", ".b.ini.iniedit-6666666666", file, false},
  };
  std::vector<TFileHandle> kept;
  for (const auto& row : rows) kept.push_back(row.Make(dir.PathOf(row.Entry)));
  TNewFile::RemoveLeftovers(path);
  for (const auto& row : rows) {
    struct stat status;
    EXPECT_EQ(lstat(dir.PathOf(row.Entry).c_str(), &status) != 0, row.Removed) << row.Name;
  }
  EXPECT_EQ(NamesIn(dir.Path()).size(), 8u);
  EXPECT_EQ(ReadFileBytes(path), "[S]\n");
  EXPECT_EQ(StatOf(path).st_nlink, 1u);
}

}  // namespace

}  // namespace iniedit
