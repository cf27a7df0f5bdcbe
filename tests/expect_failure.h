// Test support: checks that an action fails with a given failure class and message.
// Both matter: the class decides who catches the failure, and the message is output.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "iniedit/exception.h"

namespace iniedit {

// Calls action, which must throw an Exception whose class name is className and
// whose message is message, byte for byte.
template <class TAction>
void ExpectFailure(TAction&& action, const std::string& className, const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no failure; expected " << className << ": " << message;
  } catch (const Exception& failure) {
    EXPECT_EQ(failure.ClassName(), className);
    EXPECT_EQ(failure.Message(), message);
  }
}

}  // namespace iniedit
