// Dates and times as the INI document reads and writes them: ISO 8601 extended
// forms, the same whatever the locale and the time zone.
//
// A date-time value (TDateTime) counts seconds since 1970-01-01T00:00:00, the
// POSIX epoch, in the proleptic Gregorian calendar without leap seconds; earlier
// moments are negative. No time zone is applied either way: the value counts on
// the clock the text was written in, so a UTC text gives exactly its POSIX time
// (time_t), and TZ never changes a result. Seconds, not days, because whole
// seconds (and with them every date and time of day a configuration names) are
// exact integers in a double and so round-trip bit for bit, and because the value
// then agrees with the system clock (time(2), `date +%s`).
//
// A date is the value of its midnight. A time is the seconds since midnight, from
// 0 up to but excluding 86400.
//
// Forms, for the years 0000 to 9999 only:
//   date       YYYY-MM-DD            "2024-02-29"
//   time       hh:mm[:ss[.f...]]     "08:30", "08:30:15", "23:59:59.250"
//   date-time  date "T" time         "2024-02-29T08:30:15"
// Read: each field with exactly the digits shown and within its range (hour 00 to
// 23, minute and second 00 to 59, a day that its month has); a fraction of one or
// more digits, those after the third (the millisecond) dropped. The date-time
// reader also takes a space for "T", and a date alone as its midnight. Refused: any
// other text, blanks, a zone designator ("Z", "+01:00"), "24:00", a leap second.
// Written: "YYYY-MM-DD", "hh:mm:ss" with ".fff" only when the millisecond is not 0,
// and the date "T" the time. The value is first rounded to the nearest
// millisecond; the date writer then drops the time of day, the time writer the
// date. Every whole number of milliseconds (n / 1000.0) reads back bit for bit;
// any other value comes back within half a millisecond. NaN, the infinities and
// values outside the years 0000 to 9999 have no text.
#pragma once

#include <string>
#include <string_view>

namespace iniedit {

// Seconds since 1970-01-01T00:00:00, as above.
using TDateTime = double;

// The value of a date, a time, or a date and time. Throw EConvertError "'text' is
// not a valid date" ("time", "date and time") for any other text, the empty one
// included.
TDateTime TextToDate(std::string_view text);
TDateTime TextToTime(std::string_view text);
TDateTime TextToDateTime(std::string_view text);

// The date, the time of day, or both, of value. Throw EConvertError "'value' is not
// a valid date" ("time", "date and time"), value written as by FloatToText, when
// value is NaN, infinite or outside the years 0000 to 9999.
std::string DateToText(TDateTime value);
std::string TimeToText(TDateTime value);
std::string DateTimeToText(TDateTime value);

}  // namespace iniedit
