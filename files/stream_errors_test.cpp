// The reasons that the stream failures carry, in the words users read.
#include "iniedit/stream_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace iniedit {

namespace {

// Compares a table of reasons, some built from an errno value and some from conditions without
// one, by number and exact wording, then checks that the exceptions hand their reason back
// separately from their message.
TEST(TReasonTest, SaysWhyInEnglishWords) {
  const struct {
    TReason Reason;
    // Is 0 also for a locked or non-regular file, so only Text tells those apart.
    int32_t ErrorNumber;
    std::string Text;
  } cases[] = {
      {TReason(), 0, ""},
      {TReason::OfError(0), 0, ""},
      {TReason::OfError(EACCES), EACCES, "Permission denied"},
      {TReason::OfError(EROFS), EROFS, "Read-only file system"},
      {TReason::NotRegularFile(), 0, "Not a regular file"},
      {TReason::Locked(4711), 0, "Locked by another process (pid 4711)"},
      {TReason::Locked(std::nullopt), 0, "Locked by another process"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(c.Reason.ErrorNumber(), c.ErrorNumber);
    EXPECT_EQ(c.Reason.Text(), c.Text);
  }
}

// Message() leaves out the cause: EISDIR shows up only through Reason(), as "Is a directory".
TEST(TReasonTest, FailuresCarryTheirPathAndReason) {
  const EFOpenError open("a.ini", TReason::OfError(EISDIR));
  EXPECT_EQ(open.Message(), "Cannot open file a.ini");
  EXPECT_EQ(open.Path(), "a.ini");
  EXPECT_EQ(open.Reason().Text(), "Is a directory");
  const EWriteError write(TReason::OfError(ENOSPC));
  EXPECT_EQ(write.Message(), "Stream write error");
  // Built from a reason alone, the failure reports an empty path.
  EXPECT_EQ(write.Path(), "");
  EXPECT_EQ(write.Reason().Text(), "No space left on device");
  // Takes no argument because it supplies its own reason.
  EXPECT_EQ(ENulByteError().Reason().Text(), "File holds a NUL byte");
}

}  // namespace

}  // namespace iniedit
