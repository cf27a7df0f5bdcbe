// A line's text: one that no line can hold fails as operator new fails, through
// the new-handler.
#include "iniedit/line_text.h"

#include <gtest/gtest.h>

#include <string_view>

#include "tests/handler_scope.h"

namespace iniedit {

namespace {

TEST(TLineTextTest, ATextOfFourGibibytesGoesToTheNewHandler) {
  // Never read: the copy is refused by its size first.
  const std::string_view tooLong("x", size_t{8} << 30);
  {
    const THandlerScope handler;
    EXPECT_THROW(TLineText::Copy(tooLong), THandlerCalled);
  }
  EXPECT_THROW(TLineText::Copy(tooLong), std::bad_alloc);
  EXPECT_EQ(TLineText::Copy("abc").Text(), "abc");
}

}  // namespace

}  // namespace iniedit
