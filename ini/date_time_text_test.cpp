/*
 * Checks the text conversions in both directions with tables of accepted texts, refused texts,
 * written values and refused values, then with a round trip over random moments. The form picks a
 * reader, a writer and the kind word of the error message from three parallel arrays, so one loop
 * per table covers dates, times and date-times. Refusals are checked by error class name and
 * message text, and numbers read are compared as doubles without a tolerance.
 */
#include "iniedit/date_time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "iniedit/convert_error.h"
#include "tests/expect_failure.h"
#include "tests/expect_same_double.h"

namespace iniedit {

namespace {

// 2024-02-29T08:30:15 and the first and last moments that have a text.
constexpr TDateTime LeapDay = 1709164800;
// LeapDay plus 30615 seconds, which is 8 * 3600 + 30 * 60 + 15.
constexpr TDateTime LeapDayMorning = 1709195415;
constexpr TDateTime First = -62167219200;
// No double holds .999 exactly; the literal is the double nearest to it, and so is the reader's
// 253402300799999 / 1000.0, so the two can be compared exactly.
constexpr TDateTime Last = 253402300799.999;

TDateTime (*const Readers[])(std::string_view) = {TextToDate, TextToTime, TextToDateTime};
std::string (*const Writers[])(TDateTime) = {DateToText, TimeToText, DateTimeToText};
const char* const Kinds[] = {"date", "time", "date and time"};
// The enumerators index Readers, Writers and Kinds as 0, 1 and 2, so the order here and in those
// arrays must stay the same.
enum TForm { Date, Time, DateTime };

TEST(DateTimeTextTest, ReadsTheAcceptedForms) {
  struct TRow {
    TForm Form;
    const char* Text;
    TDateTime Value;
  };
  // The row before the epoch adds a negative day to a positive time: -86400000 + 86399500 gives
  // -500 milliseconds, hence -0.5.
  const TRow rows[] = {
      {Date, "1970-01-01", 0},
      {Date, "2024-02-29", LeapDay},
      {Date, "2000-02-29", 951782400},
      {Date, "1969-12-31", -86400},
      {Date, "0000-01-01", First},
      {Date, "9999-12-31", 253402214400},
      {Time, "00:00", 0},
      {Time, "08:30", 30600},
      {Time, "08:30:15", 30615},
      {Time, "23:59:59", 86399},
      {Time, "23:59:59.999", 86399.999},
      {Time, "12:00:00.5", 43200.5},
      {Time, "12:00:00.25", 43200.25},
      {Time, "12:00:00.000", 43200},
      {Time, "12:00:00.1239", 43200.123},  // finer digits are dropped, not rounded
      {Time, "00:00:00.0009", 0},
      {DateTime, "1970-01-01T00:00:00", 0},
      {DateTime, "2024-02-29T08:30:15", LeapDayMorning},
      {DateTime, "2024-02-29 08:30:15", LeapDayMorning},
      {DateTime, "2024-02-29T08:30", LeapDayMorning - 15},
      {DateTime, "2024-02-29T08:30:15.250", LeapDayMorning + 0.25},
      {DateTime, "2024-02-29", LeapDay},
      {DateTime, "1969-12-31T23:59:59.5", -0.5},
      {DateTime, "0000-01-01T00:00", First},
      {DateTime, "9999-12-31T23:59:59.999", Last},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    ExpectSameDouble(Readers[row.Form](row.Text), row.Value);
  }
}

TEST(DateTimeTextTest, RefusesEveryOtherText) {
  struct TRow {
    TForm Form;
    const char* Text;
  };
  // Fields have a fixed width and nothing may be left over: "10000-01-01" yields the year 1000 and
  // then a 0 where the dash must stand, while "08:30.5" leaves ".5" unread, since a fraction may
  // only follow seconds.
  const TRow rows[] = {
      {Date, ""},
      {Date, "2023-02-29"},  // not a leap year
      {Date, "1900-02-29"},  // a century that is not one
      {Date, "2024-04-31"},
      {Date, "2024-13-01"},
      {Date, "2024-00-10"},
      {Date, "2024-01-00"},
      {Date, "24-01-01"},
      {Date, "2024-1-01"},
      {Date, "20240101"},
      {Date, "2024/01/01"},
      {Date, "+2024-01-01"},
      {Date, "-0001-01-01"},
      {Date, "10000-01-01"},
      {Date, " 2024-01-01"},
      {Date, "2024-01-01 "},
      {Date, "2024-01-01T00:00"},
      {Time, ""},
      {Time, "24:00"},
      {Time, "24:00:00"},
      {Time, "23:60"},
      {Time, "23:59:60"},
      {Time, "8:30"},
      {Time, "08:30:5"},
      {Time, "08"},
      {Time, "0830"},
      {Time, "08:30:15."},
      {Time, "08:30.5"},
      {Time, "08:30:15,5"},
      {Time, "08:30Z"},
      {Time, "08:30:00+01:00"},
      {Time, "T08:30"},
      {Time, " 08:30"},
      {Time, "08:30 "},
      {DateTime, ""},
      {DateTime, "08:30"},
      {DateTime, "2024-02-29T"},
      {DateTime, "2024-02-29T08"},
      {DateTime, "2024-02-29t08:30"},
      {DateTime, "2024-02-29  08:30"},
      {DateTime, "2024-02-29T08:30Z"},
      {DateTime, "2024-02-29T24:00"},
      {DateTime, "2024-02-30T00:00"},
      {DateTime, "2024-02-29X"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    // The message quotes the whole text, not the rest at which reading stopped.
    ExpectFailure([&] { Readers[row.Form](row.Text); }, "EConvertError",
                  std::string("'") + row.Text + "' is not a valid " + Kinds[row.Form]);
  }
}

TEST(DateTimeTextTest, WritesTheValueRoundedToTheMillisecond) {
  struct TRow {
    TForm Form;
    TDateTime Value;
    const char* Text;
  };
  // Rounding can carry into the next day: 86399.9996 becomes 86400000 milliseconds, which is day 1
  // at midnight. Negative values count back from the epoch but still give a positive time of day:
  // -0.5 is day -1 plus 86399500 milliseconds.
  const TRow rows[] = {
      {Date, 0, "1970-01-01"},
      {Date, -0.0, "1970-01-01"},
      {Date, -1, "1969-12-31"},
      {Date, LeapDayMorning, "2024-02-29"},
      {Date, 86399.9996, "1970-01-02"},  // rounded first, then the time dropped
      {Date, First, "0000-01-01"},
      {Date, Last, "9999-12-31"},
      {Time, 0, "00:00:00"},
      {Time, 30615, "08:30:15"},
      {Time, 43200.5, "12:00:00.500"},
      {Time, 43200.25, "12:00:00.250"},
      {Time, 0.0004, "00:00:00"},
      {Time, 86399.999, "23:59:59.999"},
      {Time, 86399.9996, "00:00:00"},
      {Time, LeapDayMorning, "08:30:15"},
      {Time, -0.5, "23:59:59.500"},
      {Time, 90000, "01:00:00"},
      {DateTime, 0, "1970-01-01T00:00:00"},
      {DateTime, -0.5, "1969-12-31T23:59:59.500"},
      {DateTime, LeapDayMorning + 0.25, "2024-02-29T08:30:15.250"},
      {DateTime, LeapDayMorning + 0.0123, "2024-02-29T08:30:15.012"},
      {DateTime, First, "0000-01-01T00:00:00"},
      {DateTime, First - 0.0004, "0000-01-01T00:00:00"},
      {DateTime, Last, "9999-12-31T23:59:59.999"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(Writers[row.Form](row.Value), row.Text);
  }
}

TEST(DateTimeTextTest, RefusesValuesWithoutText) {
  struct TRow {
    TDateTime Value;
    const char* Text;
  };
  // First - 0.001 lies one millisecond below the range. Text is the value before rounding, as the
  // message quotes it.
  const TRow rows[] = {
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {Infinity, "inf"},
      {-Infinity, "-inf"},
      {First - 0.001, "-62167219200.001"},
      {Last + 0.0006, "253402300799.9996"},  // rounds to the first millisecond of 10000
      {1e300, "1e+300"},
  };
  for (const TRow& row : rows) {
    // The time writer refuses these too, as it shares the range check although its text shows no
    // year.
    for (const TForm form : {Date, Time, DateTime}) {
      SCOPED_TRACE(std::string(row.Text) + " as " + Kinds[form]);
      ExpectFailure([&] { Writers[form](row.Value); }, "EConvertError",
                    std::string("'") + row.Text + "' is not a valid " + Kinds[form]);
    }
  }
}

// Any whole number of milliseconds in the years 0000 to 9999 reads back bit for
// bit: as a date-time, as the time of its day, and as the midnight of its date.
TEST(DateTimeTextTest, WholeMillisecondsReadBackBitForBit) {
  // The fixed seed repeats the same counts on every run with the same standard library.
  std::mt19937_64 random(20240229);
  std::uniform_int_distribution<int64_t> milliseconds(-62'167'219'200'000, 253'402'300'799'999);
  for (int i = 0; i < 5000; ++i) {
    const int64_t count = milliseconds(random);
    // Counts stay far below 2^53, so the cast is exact and the division rounds just once, as in
    // the reader.
    const TDateTime value = static_cast<double>(count) / 1000.0;
    // Division truncates toward zero, so a negative remainder takes one more day off: -500 gives
    // day -1 and 86399500 milliseconds of that day.
    const int64_t day = count / 86'400'000 - (count % 86'400'000 < 0 ? 1 : 0);
    const int64_t ofDay = count - day * 86'400'000;
    SCOPED_TRACE(count);
    ExpectSameDouble(TextToDateTime(DateTimeToText(value)), value);
    ExpectSameDouble(TextToTime(TimeToText(value)), static_cast<double>(ofDay) / 1000.0);
    ExpectSameDouble(TextToDate(DateToText(value)), static_cast<double>(day * 86400));
  }
}

}  // namespace

}  // namespace iniedit
