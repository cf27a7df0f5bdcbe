// The byte buffer: a mapping that the system refuses fails as operator new fails,
// through the new-handler, so that the command reports its out-of-memory failure
// for it as for any other exhausted allocation.
#include "files/byte_buffer.h"

#include <gtest/gtest.h>

#include "tests/handler_scope.h"

namespace iniedit {

namespace {

// No mapping of 2^62 bytes can be had: the handler is called, and without one
// std::bad_alloc is thrown.
TEST(TByteBufferTest, ARefusedMappingGoesToTheNewHandler) {
  constexpr size_t tooLarge = size_t{1} << 62;
  {
    const THandlerScope handler;
    EXPECT_THROW(TByteBuffer{tooLarge}, THandlerCalled);
  }
  EXPECT_THROW(TByteBuffer{tooLarge}, std::bad_alloc);
}

}  // namespace

}  // namespace iniedit
