/*
 * Checks that arguments come back unaltered and that indexes past the end give empty text.
 */
#include "app/argument_vector.h"

#include <gtest/gtest.h>

namespace iniedit {

namespace {

TEST(ArgumentVectorTest, CopiesArgumentsByteForByte) {
  char program[] = "/usr/bin/iniedit";
  char path[] = "a b=[c]\xC3\xA9\xFF";
  char empty[] = "";
  char* argv[] = {program, path, empty, nullptr};
  CaptureArguments(3, argv);
  EXPECT_EQ(ArgumentAt(0), "/usr/bin/iniedit");
  EXPECT_EQ(ArgumentAt(1), "a b=[c]\xC3\xA9\xFF");
  EXPECT_EQ(ArgumentAt(2), "");
  // Index 3 equals the count, where argv holds nullptr; index 4 lies beyond the array itself.
  EXPECT_EQ(ArgumentAt(3), "");
  EXPECT_EQ(ArgumentAt(4), "");
}

}  // namespace

}  // namespace iniedit
