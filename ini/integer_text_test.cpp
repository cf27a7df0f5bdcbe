/*
 * Checks TextToInteger and IntegerToText against tables: texts that convert, texts that must raise
 * EConvertError with the text quoted in the message, and numbers that must survive a round trip.
 * Each row runs under SCOPED_TRACE, so a failure names its text.
 */
#include "ini/integer_text.h"

#include <gtest/gtest.h>

#include <string>

#include "iniedit/convert_error.h"
#include "tests/expect_failure.h"

namespace iniedit {

namespace {

TEST(IntegerTextTest, ReadsTheAcceptedForms) {
  struct TRow {
    const char* Text;
    int32_t Value;
  };
  // Hexadecimal digits give the 32 bits themselves, so $FFFFFFFF is -1 and $80000000 is INT32_MIN,
  // though decimal 2147483648 is refused in the next test.
  const TRow rows[] = {
      {"0", 0},
      {"17", 17},
      {"007", 7},
      {"+8", 8},
      {"-5", -5},
      {"-0", 0},
      {"   42", 42},
      {"  -3", -3},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"+00000000002147483647", INT32_MAX},
      {"$1f", 31},
      {"x10", 16},
      {"X10", 16},
      {"0x10", 16},
      {"0X1a", 26},
      {"  $A", 10},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$ffffffff", -1},
      {"$000000001", 1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(TextToInteger(row.Text), row.Value);
  }
}

TEST(IntegerTextTest, RefusesEveryOtherText) {
  // Spaces may lead but not trail, a sign cannot stand with a hexadecimal prefix, and a prefix
  // needs a digit after it; $100000000 would take 33 bits.
  const char* const texts[] = {
      "",           " ",          "   ",  "2147483648", "-2147483649", "99999999999999999999",
      "$100000000", "$FFFFFFFFF", "$",    "0x",         "x",           "-$1",
      "+0x1",       "$-1",        "$+1",  "-",          "+",           "--1",
      "+-1",        "12 ",        "1 2",  "\t5",        "\n5",         "1.0",
      "1e3",        "abc",        "0x1G", "$ 1",        "0b1",         "0xx1",
      "1_000",      "\xD9\xA3",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ExpectFailure([&] { TextToInteger(text); }, "EConvertError",
                  std::string("'") + text + "' is not a valid integer value");
  }
}

TEST(IntegerTextTest, WritesDecimalDigits) {
  struct TRow {
    int32_t Value;
    const char* Text;
  };
  const TRow rows[] = {
      {0, "0"}, {7, "7"}, {-1, "-1"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(IntegerToText(row.Value), row.Text);
    // What was written must read back as the same number, even INT32_MIN, whose magnitude exceeds
    // INT32_MAX.
    EXPECT_EQ(TextToInteger(row.Text), row.Value);
  }
}

}  // namespace

}  // namespace iniedit
