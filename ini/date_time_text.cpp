// Both directions work in whole milliseconds held as a 64-bit integer: a text
// becomes its millisecond count, then one division by 1000 gives the value, so a
// value read from a text is the double nearest to it; writing rounds the value to
// a millisecond count first and then splits it into days and the millisecond of
// the day. Day numbers and calendar dates convert through std::chrono's civil
// calendar, which is proleptic Gregorian and knows nothing of time zones.
#include "iniedit/date_time_text.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "ini/float_text.h"
#include "ini/hex_text.h"
#include "iniedit/convert_error.h"

namespace iniedit {

namespace {

constexpr int64_t MillisecondsPerDay = 86'400'000;
// 0000-01-01T00:00:00.000 and 9999-12-31T23:59:59.999, the first and the last
// millisecond that the four-digit year can name.
constexpr int64_t FirstMillisecond = -62'167'219'200'000;
constexpr int64_t LastMillisecond = 253'402'300'799'999;

constexpr std::string_view DateKind = "date";
constexpr std::string_view TimeKind = "time";
constexpr std::string_view DateTimeKind = "date and time";

// Takes exactly digits decimal digits from the front of rest.
bool ReadField(std::string_view& rest, size_t digits, int& value) {
  if (rest.size() < digits) return false;
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (!IsDecimalDigit(rest[i])) return false;
    value = value * 10 + (rest[i] - '0');
  }
  rest.remove_prefix(digits);
  return true;
}

// Takes c from the front of rest when it stands there.
bool ReadChar(std::string_view& rest, char c) {
  if (!rest.starts_with(c)) return false;
  rest.remove_prefix(1);
  return true;
}

// YYYY-MM-DD from the front of rest, as days since the epoch.
std::optional<int64_t> ReadDate(std::string_view& rest) {
  int year = 0;
  int month = 0;
  int day = 0;
  if (!ReadField(rest, 4, year) || !ReadChar(rest, '-') || !ReadField(rest, 2, month) ||
      !ReadChar(rest, '-') || !ReadField(rest, 2, day)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count();
}

// hh:mm[:ss[.f...]] from the front of rest, as milliseconds since midnight.
std::optional<int64_t> ReadTime(std::string_view& rest) {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  if (!ReadField(rest, 2, hour) || hour > 23 || !ReadChar(rest, ':') ||
      !ReadField(rest, 2, minute) || minute > 59) {
    return std::nullopt;
  }
  if (ReadChar(rest, ':')) {
    if (!ReadField(rest, 2, second) || second > 59) return std::nullopt;
    if (ReadChar(rest, '.')) {
      // The first three digits are the millisecond; finer ones are dropped.
      size_t digits = 0;
      for (int scale = 100; !rest.empty() && IsDecimalDigit(rest.front()); ++digits) {
        millisecond += (rest.front() - '0') * scale;
        scale /= 10;
        rest.remove_prefix(1);
      }
      if (digits == 0) return std::nullopt;
    }
  }
  return ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
}

TDateTime FromMilliseconds(int64_t milliseconds) {
  return static_cast<double>(milliseconds) / 1000.0;
}

// value rounded to the nearest millisecond. Throws EConvertError with kind when
// value is no moment of the years 0000 to 9999.
int64_t ToMilliseconds(TDateTime value, std::string_view kind) {
  const double milliseconds = std::round(value * 1000.0);
  // Written so that NaN fails the test too.
  if (!(milliseconds >= static_cast<double>(FirstMillisecond) &&
        milliseconds <= static_cast<double>(LastMillisecond))) {
    throw EConvertError(FloatToText(value), kind);
  }
  return static_cast<int64_t>(milliseconds);
}

// The days since the epoch of a millisecond count, rounded down.
int64_t DayOf(int64_t milliseconds) {
  const int64_t days = milliseconds / MillisecondsPerDay;
  return milliseconds % MillisecondsPerDay < 0 ? days - 1 : days;
}

std::string FormatDate(int64_t milliseconds) {
  const std::chrono::year_month_day date{
      std::chrono::sys_days(std::chrono::days(DayOf(milliseconds)))};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string FormatTime(int64_t milliseconds) {
  const auto ofDay = static_cast<int>(milliseconds - DayOf(milliseconds) * MillisecondsPerDay);
  const int second = ofDay / 1000;
  const int millisecond = ofDay % 1000;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600,
                                   second / 60 % 60, second % 60);
  if (millisecond != 0) {
    std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%03d", millisecond);
  }
  return text;
}

}  // namespace

TDateTime TextToDate(std::string_view text) {
  std::string_view rest = text;
  const std::optional<int64_t> days = ReadDate(rest);
  if (!days || !rest.empty()) throw EConvertError(text, DateKind);
  return FromMilliseconds(*days * MillisecondsPerDay);
}

TDateTime TextToTime(std::string_view text) {
  std::string_view rest = text;
  const std::optional<int64_t> ofDay = ReadTime(rest);
  if (!ofDay || !rest.empty()) throw EConvertError(text, TimeKind);
  return FromMilliseconds(*ofDay);
}

TDateTime TextToDateTime(std::string_view text) {
  std::string_view rest = text;
  const std::optional<int64_t> days = ReadDate(rest);
  std::optional<int64_t> ofDay = 0;
  if (days && (ReadChar(rest, 'T') || ReadChar(rest, ' '))) ofDay = ReadTime(rest);
  if (!days || !ofDay || !rest.empty()) throw EConvertError(text, DateTimeKind);
  return FromMilliseconds(*days * MillisecondsPerDay + *ofDay);
}

std::string DateToText(TDateTime value) { return FormatDate(ToMilliseconds(value, DateKind)); }

std::string TimeToText(TDateTime value) { return FormatTime(ToMilliseconds(value, TimeKind)); }

std::string DateTimeToText(TDateTime value) {
  const int64_t milliseconds = ToMilliseconds(value, DateTimeKind);
  return FormatDate(milliseconds) + "T" + FormatTime(milliseconds);
}

}  // namespace iniedit
