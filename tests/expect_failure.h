// Test support: checks that a call fails with a given failure class, by its declared
// name, and with an exact message.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

// Runs call and expects it to throw TFailure (or a class derived from it) whose
// ClassName() is className and whose message is message, byte for byte.
template <typename TFailure, typename TCall>
void ExpectFailure(TCall call, std::string_view className, std::string_view message) {
  try {
    call();
    ADD_FAILURE() << "no failure; expected " << className << ": " << message;
  } catch (const TFailure& failure) {
    EXPECT_EQ(failure.ClassName(), className);
    EXPECT_EQ(failure.Message(), message);
  }
}
