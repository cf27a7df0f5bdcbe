// The holder of a file's flock lock, as /proc/locks names it.
#include "files/lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/temp_dir.h"

namespace iniedit {

namespace {

TEST(LockHolderTest, NamesTheProcessThatTookTheLock) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  WriteFileBytes(path, "");
  const struct stat status = StatOf(path);
  EXPECT_EQ(LockHolder(status), std::nullopt);
  const int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_SH), 0);
  EXPECT_EQ(LockHolder(status), getpid());
  close(held);
  EXPECT_EQ(LockHolder(status), std::nullopt);
}

}  // namespace

}  // namespace iniedit
