/*
 * Calls RecordInterrupt directly, with no real signal delivered; the recorded signal is shared by
 * the whole process, so each test takes it before ending.
 */
#include "app/interrupts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace iniedit {

namespace {

TEST(InterruptsTest, ARecordedInterruptIsRaisedAtTheNextSafePointOnly) {
  struct TRow {
    int Signal;
    const char* ClassName;
    std::string Message;
  };
  const TRow rows[] = {
      {SIGINT, "EControlC", "Control-C hit"},
      {SIGQUIT, "EQuit", "Quit key hit"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.ClassName);
    // Nothing is recorded here, which for the second row also shows that the first left nothing
    // behind.
    EXPECT_NO_THROW(RaisePendingInterrupt());
    RecordInterrupt(row.Signal);
    try {
      RaisePendingInterrupt();
      ADD_FAILURE() << "nothing raised";
    } catch (const EExternal& failure) {
      EXPECT_STREQ(failure.ClassName(), row.ClassName);
      EXPECT_EQ(failure.Message(), row.Message);
      EXPECT_EQ(failure.SignalNumber, row.Signal);
      // Read while the caught object still exists; destroying the last one resets the signal to 0.
      EXPECT_EQ(SignalOfExternalFailure(), row.Signal);
    }
    EXPECT_EQ(SignalOfExternalFailure(), 0);  // done with once its handler is through
    EXPECT_NO_THROW(RaisePendingInterrupt());
  }
}

TEST(InterruptsTest, TheFirstInterruptIsKeptUntilItIsTaken) {
  RecordInterrupt(SIGQUIT);
  // The slot holds SIGQUIT, not 0, so the compare-exchange fails and SIGINT is dropped.
  RecordInterrupt(SIGINT);
  EXPECT_EQ(TakePendingInterrupt(), SIGQUIT);
  EXPECT_EQ(TakePendingInterrupt(), 0);
}

}  // namespace

}  // namespace iniedit
