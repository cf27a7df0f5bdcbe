/*
 * Checks the composed line as plain text, then lets a child process end for real to match its
 * standard error and exit status.
 */
#include "app/run_error.h"

#include <gtest/gtest.h>

#include <string>

namespace iniedit {

namespace {

TEST(RunErrorTest, ComposesTheLine) {
  struct TRow {
    int32_t Number;
    uintptr_t Address;
    std::string Expected;
  };
  // The rows cover a three-digit number, a null address that leaves eight zeros, and a one-digit
  // number with two blanks before it.
  const TRow rows[] = {
      {216, 0x1A2B, "Runtime error 216 at 00001A2B"},
      {230, 0, "Runtime error 230 at 00000000"},
      {7, 0xFEDCBA98, "Runtime error   7 at FEDCBA98"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Expected);
    const auto line = ComposeRunErrorLine(row.Number, reinterpret_cast<const void*>(row.Address));
    EXPECT_EQ(std::string(line.data(), line.size()), row.Expected);
  }
}

TEST(RunErrorTest, EndsWithTheLineAndTheNumberAsExitStatus) {
  EXPECT_EXIT(TerminateWithRunError(UncaughtWithoutReporter), testing::ExitedWithCode(230),
              "^Runtime error 230 at [0-9A-F]{8}\n$");
}

}  // namespace

}  // namespace iniedit
