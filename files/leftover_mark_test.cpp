#include "files/leftover_mark.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "files/file_handle.h"
#include "tests/temp_dir.h"

namespace iniedit {

namespace {

// Whether the file at path has a mark.
bool HasMark(const std::string& path) {
  char value[512];
  return getxattr(path.c_str(), "user.iniedit.leftover", value, sizeof value) >= 0;
}

// Only the file that a mark names is removed, and only when it is what a save
// leaves: one of the file's hidden names, a regular file of one link, the
// caller's (root's here) or the marked file's owner's, whose lock is free. A
// look-alike that the mark does not name stays. The mark goes either way.
TEST(LeftoverMarkTest, RemovesOnlyTheSavesOwnFileThatTheMarkNames) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  const std::string named = ".a.ini.iniedit-Ab3dE6gH9j";
  const std::string lookAlike = ".a.ini.iniedit-Zz09yY8xX7";
  const auto file = [&](const std::string& name) {
    WriteFileBytes(name, "[S]\n");
    return TFileHandle();
  };
  const auto owned = [&](uid_t owner) {
    return [&, owner](const std::string& name) {
      file(name);
      chown(name.c_str(), owner, owner);
      return TFileHandle();
    };
  };
  const struct {
    std::string Name;
    std::string Entry;                                    // what the mark names
    uid_t FileOwner;                                      // of a.ini
    std::function<TFileHandle(const std::string&)> Make;  // keeps what it returns open
    bool Removed;
  } rows[] = {
      {"the caller's file", named, 0, file, true},
      {"the marked file's owner's", named, 65534, owned(65534), true},
      {"another user's", named, 0, owned(65534), false},
      {"a file whose lock is held", named, 0,
       [](const std::string& name) {
         WriteFileBytes(name, "");
         TFileHandle held(open(name.c_str(), O_RDONLY));
         flock(held.Get(), LOCK_EX);
         return held;
       },
       false},
      {"a file with a second link", named, 0,
       [&](const std::string& name) {
         file(name);
         link(name.c_str(), dir.PathOf("second").c_str());
         return TFileHandle();
       },
       false},
      {"a symbolic link", named, 0,
       [&](const std::string& name) {
         symlink(path.c_str(), name.c_str());
         return TFileHandle();
       },
       false},
      {"another file's hidden name", ".b.ini.iniedit-6666666666", 0, file, false},
      {"another file", "b.ini", 0, file, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(path, "[S]\n");
    chown(path.c_str(), row.FileOwner, row.FileOwner);
    const TFileHandle held(open(path.c_str(), O_RDWR));
    const std::string entry = dir.PathOf(row.Entry);
    const TFileHandle kept = row.Make(entry);
    file(dir.PathOf(lookAlike));
    ASSERT_TRUE(SetLeftoverMark(held.Get(), {TLeftoverMark::TKind::NewFile, row.Entry, 0}));
    EXPECT_TRUE(SettleLeftovers(held.Get(), path));
    struct stat status;
    EXPECT_EQ(lstat(entry.c_str(), &status) != 0, row.Removed);
    EXPECT_TRUE(ReadFileBytes(dir.PathOf(lookAlike)) == "[S]\n");
    EXPECT_FALSE(HasMark(path));
    EXPECT_EQ(ReadFileBytes(path), "[S]\n");
    unlink(entry.c_str());
    unlink(dir.PathOf("second").c_str());
  }
}

// The old bytes that a killed save in place kept go back where they came from,
// the file is cut after them, and the copy and the mark go. A mark that names no
// file (the run was killed before the copy had its name, before writing) goes
// alone.
TEST(LeftoverMarkTest, PutsKeptBytesBack) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  const std::string copy = ".a.ini.iniedit-Ab3dE6gH9j";
  const struct {
    std::string Name;
    bool CopyThere;
    std::string After;
  } rows[] = {
      {"copy there", true, "012old"},
      {"no copy", false, "012XXXXXXXXXXXX"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(path, "012XXXXXXXXXXXX");
    if (row.CopyThere) WriteFileBytes(dir.PathOf(copy), "old");
    const TFileHandle held(open(path.c_str(), O_RDWR));
    ASSERT_TRUE(SetLeftoverMark(held.Get(), {TLeftoverMark::TKind::KeptBytes, copy, 3}));
    EXPECT_TRUE(SettleLeftovers(held.Get(), path));
    EXPECT_EQ(ReadFileBytes(path), row.After);
    EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"a.ini"});
    EXPECT_FALSE(HasMark(path));
  }
}

}  // namespace

}  // namespace iniedit
