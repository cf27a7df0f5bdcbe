#include "files/kept_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

namespace iniedit {

namespace {

// The bytes from offset 3 on are kept, the file is written over, and they go back
// part by part: in a copy beside the file where its directory takes one (two extra
// descriptors while kept: the copy and its directory), in memory where it does not
// (run as nobody in a directory of root's).
TEST(TKeptBytesTest, PutsBackWhatWasKeptEitherWay) {
  TTempDir dir;
  const std::string path = dir.PathOf("a.ini");
  const auto keepAndPutBack = [&] {
    WriteFileBytes(path, "0123456789");
    const int handle = open(path.c_str(), O_RDWR);
    std::string outcome;
    {
      const int before = OpenDescriptorCount();
      const TKeptBytes kept(handle, path, 3, 7);
      outcome += std::to_string(OpenDescriptorCount() - before) + " ";
      pwrite(handle, "XXXXXXXXXXXX", 12, 0);
      outcome += kept.PutBack(handle, 4) ? ReadFileBytes(path) : "failed";
      outcome += " ";
      outcome += kept.PutBack(handle, 100) ? ReadFileBytes(path) : "failed";
    }
    close(handle);
    return outcome;
  };
  chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(keepAndPutBack(), "2 XXX3456XXXXX XXX3456789XX");
  chmod(path.c_str(), 0666);
  EXPECT_EQ(RunAsNobody(keepAndPutBack), "0 XXX3456XXXXX XXX3456789XX");
}

}  // namespace

}  // namespace iniedit
