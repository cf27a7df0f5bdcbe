// Test support: compares doubles bit for bit, so that a round trip that turns -0
// into 0, or rounds in the last bit, shows; and names the doubles without digits.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

inline constexpr double Infinity = std::numeric_limits<double>::infinity();
inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Expects actual to have the bits of expected; when expected is a NaN, any NaN of
// the same sign will do (its payload is not compared).
inline void ExpectSameDouble(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
    EXPECT_EQ(std::signbit(actual), std::signbit(expected));
  } else {
    EXPECT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
        << actual << " != " << expected;
  }
}
