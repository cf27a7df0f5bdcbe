/*
 * Sets PendingIoResult by hand in place of a failed console write, then checks what CheckOutput
 * raises and that a second call raises nothing.
 */
#include "app/output_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "app/interrupts.h"
#include "app/text_channel.h"

namespace iniedit {

namespace {

TEST(CheckOutputTest, RaisesThePendingWriteFailureOnce) {
  struct TRow {
    int32_t Code;
    std::string Message;
  };
  // The last three codes have no case of their own and reach the default: 28 reads "I/O error 28",
  // while "Disk full" belongs to 101 alone.
  const TRow rows[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {9, "I/O error 9"},
      {28, "I/O error 28"},
      {32, "I/O error 32"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Code);
    PendingIoResult = row.Code;
    try {
      CheckOutput();
      ADD_FAILURE() << "nothing raised";
    } catch (const EInOutError& failure) {
      EXPECT_STREQ(failure.ClassName(), "EInOutError");
      EXPECT_EQ(failure.Message(), row.Message);
      EXPECT_EQ(failure.IoErrorCode, row.Code);
    }
    EXPECT_EQ(PendingIoResult, 0);
    EXPECT_NO_THROW(CheckOutput());
  }
}

TEST(CheckOutputTest, AnInterruptTakesThePlaceOfTheWriteFailureItCaused) {
  // Both are pending at once, as when a signal cuts a write short.
  PendingIoResult = EINTR;
  RecordInterrupt(SIGINT);
  try {
    CheckOutput();
    ADD_FAILURE() << "nothing raised";
  } catch (const EControlC& failure) {
    EXPECT_EQ(failure.Message(), "Control-C hit");
  }
  // The code was cleared before the interrupt was raised, so the second check finds neither
  // failure.
  EXPECT_EQ(PendingIoResult, 0);
  EXPECT_NO_THROW(CheckOutput());
}

}  // namespace

}  // namespace iniedit
