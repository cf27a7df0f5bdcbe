#include <gtest/gtest.h>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace {

TEST(CommandE2ETest, SetsKeyInNewFile) {
  TTempDir dir;
  const std::string path = dir.PathOf("new.ini");
  const TRunResult result = RunIniedit({path, "S", "k", "v"});
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), "[S]\nk=v\n\n");
}

}  // namespace
