/*
 * Checks the conversions between text and double with tables of accepted, refused and written
 * forms, then with pseudo-random bit patterns sent through FloatToText and back. The last test
 * repeats a few conversions while the process runs under a locale with a decimal comma, which a
 * helper object compiles, switches on and undoes when it is destroyed.
 */
#include "ini/float_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "iniedit/convert_error.h"
#include "tests/expect_failure.h"
#include "tests/expect_same_double.h"
#include "tests/temp_dir.h"

namespace iniedit {

namespace {


// Plain == would not do for these rows: -0.0 equals 0.0, and a NaN equals nothing, itself
// included.
TEST(FloatTextTest, ReadsTheAcceptedForms) {
  struct TRow {
    const char* Text;
    double Value;
  };
  const TRow rows[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"1.5", 1.5},
      {"-2.25", -2.25},
      {"+3", 3.0},
      {".5", 0.5},
      {"1.", 1.0},
      {"00012", 12.0},
      {"1e3", 1000.0},
      {"1E-3", 0.001},
      {"2.5e+2", 250.0},
      {"0.1", 0.1},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"inf", Infinity},
      {"-inf", -Infinity},
      {"+inf", Infinity},
      {"INF", Infinity},
      {"Infinity", Infinity},
      {"nan", NaN},
      {"NaN", NaN},
      {"-nan", -NaN},
      {"nan(1a_2)", NaN},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    ExpectSameDouble(TextToFloat(row.Text), row.Value);
  }
}

// "+-1" keeps its plus in TextToFloat and "++1" loses only the first, so from_chars meets a plus
// in both and refuses it. "0x1p3" and "1e" parse as far as "0" and "1", and fail because text is
// left over.
TEST(FloatTextTest, RefusesEveryOtherText) {
  const char* const texts[] = {
      "",      " 1",  "1 ",  "1,5",   "1.5.2",  "0x1p3",  "1e",   "e5",
      "+-1",   "++1", "-+1", "1e400", "-1e400", "1e-400", "nanx", "infin",
      "1_000", "abc", ".",   "-",     "+",      "1d",     "١",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    ExpectFailure([&] { TextToFloat(text); }, "EConvertError",
                  std::string("'") + text + "' is not a valid floating point value");
  }
}

TEST(FloatTextTest, WritesTheShortestExactText) {
  struct TRow {
    double Value;
    const char* Text;
  };
  const TRow rows[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {1.5, "1.5"},
      {100.0, "100"},
      {1e20, "1e+20"},
      {0.0001, "1e-04"},
      {123456789.125, "123456789.125"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::lowest(), "-1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {Infinity, "inf"},
      {-Infinity, "-inf"},
      {NaN, "nan"},
      {-NaN, "-nan"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(FloatToText(row.Value), row.Text);
    // The same row read backwards: the expected text must also give the value.
    ExpectSameDouble(TextToFloat(row.Text), row.Value);
  }
}

TEST(FloatTextTest, EveryFiniteValueReadsBackBitForBit) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937_64 bits(20240229);
  for (int i = 0; i < 20000; ++i) {
    const double value = std::bit_cast<double>(bits());
    // Infinities and NaNs, about one pattern in 2048, are left out: a NaN's payload does not
    // survive the text.
    if (!std::isfinite(value)) continue;
    const std::string text = FloatToText(value);
    SCOPED_TRACE(text);
    ExpectSameDouble(TextToFloat(text), value);
  }
}

// LC_NUMERIC switched, for the object's lifetime, to a locale whose decimal sign is
// ",", compiled by localedef into dir. Active() is false where no such locale can
// be made (localedef or its character maps missing).
class TCommaDecimalLocale {
 public:
  explicit TCommaDecimalLocale(const TTempDir& dir) {
    WriteFileBytes(dir.PathOf("comma"),
                   "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                   "grouping 3;3\nEND LC_NUMERIC\n");
    // -c: the source defines LC_NUMERIC only, which localedef warns about.
    const std::string command = "localedef -c -i " + dir.PathOf("comma") + " -f UTF-8 " +
                                dir.PathOf("comma.UTF-8") + " >/dev/null 2>&1";
    // A localedef that runs but fails is not caught here; setlocale then finds no such locale and
    // Active stays false.
    if (std::system(command.c_str()) == -1) return;
    // Must come before setlocale, which looks for compiled locales in this directory.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    Active = std::setlocale(LC_NUMERIC, "comma.UTF-8") != nullptr;
  }
  // Runs whether or not the switch succeeded, and leaves LC_NUMERIC at "C", the locale a program
  // starts in.
  ~TCommaDecimalLocale() {
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  // A copy's destructor would reset the locale while the first object still relies on it.
  TCommaDecimalLocale(const TCommaDecimalLocale&) = delete;
  TCommaDecimalLocale& operator=(const TCommaDecimalLocale&) = delete;

  bool Active = false;
};

TEST(FloatTextTest, IgnoresTheLocaleDecimalSign) {
  // Declared before locale, so destroyed after it: the compiled locale lies in this directory.
  TTempDir dir;
  const TCommaDecimalLocale locale(dir);
  if (!locale.Active) GTEST_SKIP() << "no locale with a decimal comma could be made";
  // The locale is in force: printf now writes a comma.
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.2f", -1.25);
  // Stops the test here on a mismatch, as the checks below prove nothing unless the comma is in
  // force.
  ASSERT_STREQ(printed, "-1,25");

  EXPECT_EQ(FloatToText(-1.25), "-1.25");
  // Seven digits before the point, enough for the locale's groups of three to show if they were
  // applied.
  EXPECT_EQ(FloatToText(1234567.5), "1234567.5");
  ExpectSameDouble(TextToFloat("-1.25"), -1.25);
  // from_chars stops at the comma after "-1", and the text left over makes it a failure.
  ExpectFailure([] { TextToFloat("-1,25"); }, "EConvertError",
                "'-1,25' is not a valid floating point value");
}

}  // namespace

}  // namespace iniedit
