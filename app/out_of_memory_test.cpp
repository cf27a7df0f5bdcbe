/*
 * Checks that an impossible allocation raises EOutOfMemory while the new-handler is installed, and
 * std::bad_alloc once it is released.
 */
#include "app/out_of_memory.h"

#include <gtest/gtest.h>

#include <string>

namespace iniedit {

namespace {

TEST(EOutOfMemoryTest, AnExhaustedHeapRaisesIt) {
#if defined(INIEDIT_SANITIZED)
  GTEST_SKIP() << "the address sanitizer's allocator ends the process instead of failing";
#endif
  PrepareOutOfMemory();
  std::string huge;
  try {
    huge.reserve(size_t{1} << 50);  // more than any address space holds
    ADD_FAILURE() << "nothing raised";
  } catch (const EHeapException& failure) {
    EXPECT_STREQ(failure.ClassName(), "EOutOfMemory");
    EXPECT_EQ(failure.Message(), "Out of memory");
  }
  // The handler is process-wide, so it must not outlive this test; huge is still empty, since the
  // first reserve threw.
  ReleaseOutOfMemory();
  EXPECT_THROW(huge.reserve(size_t{1} << 50), std::bad_alloc);
}

}  // namespace

}  // namespace iniedit
