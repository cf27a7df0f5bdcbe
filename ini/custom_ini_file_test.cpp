/*
 * Drives the typed accessors of TCustomIniFile through their text form in a document that has an
 * empty path. Reading cases store a raw text under S/k and compare what the accessor makes of it;
 * writing cases call a typed writer, compare the whole rendered document with the expected text
 * and, where a value was stored, mostly read it back. Byte blocks are tried on memory streams as
 * well as on files and pipes, since the accessors handle TMemoryStream by a branch of its own.
 * Failures are expected to leave the stored entry or the memory stream as it was.
 */
#include "iniedit/custom_ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "ini/hex_text.h"
#include "iniedit/convert_error.h"
#include "iniedit/file_stream.h"
#include "iniedit/ini_file.h"
#include "iniedit/memory_stream.h"
#include "iniedit/stream_errors.h"
#include "iniedit/string_list.h"
#include "tests/expect_failure.h"
#include "tests/expect_same_double.h"
#include "tests/temp_dir.h"

namespace iniedit {

namespace {

using namespace std::string_literals;


// Every case works on the entry k of section S of a document without a file,
// reached through the base class as any caller of the accessors reaches it.
class TCustomIniFileTest : public testing::Test {
 protected:
  // The document, emptied, then holding stored under S/k unless that is none.
  TCustomIniFile& Holding(const std::optional<std::string>& stored) {
    // Rows share one document, so what an earlier row stored must go first; otherwise a row with
    // none would find that value instead of a missing entry.
    Document.DropAll();
    // An empty string is still stored, as the line "k=", so "empty value" and "missing entry" are
    // different documents even where a reader gives the default for both.
    if (stored) Ini.PutValue("S", "k", *stored);
    return Ini;
  }
  // The whole text the document would be written as.
  std::string Text() {
    // Comparing the rendered document instead of the value alone also shows a second entry or
    // section that a writer should not have added.
    TStringList lines;
    Document.RenderLines(lines);
    return lines.JoinLinesIntoText();
  }
  // The text of a document holding only S/k with value.
  static std::string TextWith(std::string_view value) {
    return "[S]\nk=" + std::string(value) + "\n\n";
  }

  // Document must stay declared before Ini: members are initialized in this order, and a reference
  // to a base may be bound only once construction of the object has begun.
  TIniFile Document{""};
  TCustomIniFile& Ini = Document;
};

// Takes the full content wherever the stream stands, and without reading through the stream, so a
// test can still check the position afterwards.
std::string ContentOf(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// A memory stream holding content, standing at position.
void Fill(TMemoryStream& stream, std::string_view content, int64_t position) {
  stream.WriteExactly(content.data(), static_cast<int32_t>(content.size()));
  // Writing leaves the stream at its end, hence the seek. The position may lie past the end, as 7
  // does for "hello". A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(stream.Seek(position, SeekOrigin::FromBeginning), position);
}

// A pipe whose two ends are closed when it goes, unless closed before. Both ends
// are non-blocking, so that a read finding nothing returns at once.
struct TPipe {
  // EXPECT and not ASSERT, because ASSERT returns from the function, which a constructor does not
  // allow. If the call fails, Ends keeps its -1 values and the destructor closes nothing.
  TPipe() { EXPECT_EQ(pipe2(Ends, O_NONBLOCK), 0); }
  ~TPipe() {
    for (const int end : Ends) {
      // A negative number marks an end that is already closed. Closing it twice could hit a
      // descriptor that has been given out again in the meantime.
      if (end >= 0) close(end);
    }
  }
  // A copy would hold the same descriptors, and both destructors would close them.
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  void CloseWriteEnd() {
    close(Ends[1]);
    Ends[1] = -1;
  }
  std::string ReadAvailable() const {
    char buffer[256];
    // An empty pipe makes read return -1, which the next line turns into an empty string. One call
    // takes at most 256 bytes, plenty for the few that the tests send.
    const ssize_t got = read(Ends[0], buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
  }
  int Ends[2] = {-1, -1};
};

// Decimal text must fit the signed range, so 2147483648, one above INT32_MAX, gives the default.
// Hexadecimal text is taken as a 32-bit pattern: $FFFFFFFF is -1 and x80000000 is INT32_MIN, while
// 0x100000000 needs 33 bits and gives the default.
TEST_F(TCustomIniFileTest, IntegersReadTheirFormsOrTheDefault) {
  struct TRow {
    const char* Name;
    std::optional<std::string> Stored;
    int32_t Expected;
  };
  // The default is 7 throughout.
  const TRow rows[] = {
      {"missing entry", std::nullopt, 7},
      {"empty value", "", 7},
      {"decimal", "42", 42},
      {"leading spaces and sign", "  -17", -17},
      {"largest", "2147483647", INT32_MAX},
      {"smallest", "-2147483648", INT32_MIN},
      {"hexadecimal all ones", "$FFFFFFFF", -1},
      {"hexadecimal sign bit", "x80000000", INT32_MIN},
      {"decimal out of range", "2147483648", 7},
      {"more than 32 bits", "0x100000000", 7},
      {"trailing text", "12abc", 7},
      {"fraction", "1.5", 7},
      {"words", "seven", 7},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Holding(row.Stored).GetAsInteger("S", "k", 7), row.Expected);
  }
}

TEST_F(TCustomIniFileTest, IntegersAreWrittenInDecimalAndReadBack) {
  struct TRow {
    int32_t Value;
    const char* Text;
  };
  const TRow rows[] = {{0, "0"}, {-1, "-1"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    // The document is not emptied between rows, so the comparison below also shows that a second
    // put replaces the entry and does not add another.
    Ini.PutAsInteger("S", "k", row.Value);
    EXPECT_EQ(Text(), TextWith(row.Text));
    EXPECT_EQ(Ini.GetAsInteger("S", "k", 7), row.Value);
  }
}

// GetAsBoolean passes its default to GetAsInteger as 1 or 0 and compares the result with 0. Words
// are no integers, so they yield the default; "true" is paired with default false and "false" with
// default true, so a reader that understood the words would fail here.
TEST_F(TCustomIniFileTest, BooleansAreIntegersOtherThanZero) {
  struct TRow {
    const char* Name;
    std::optional<std::string> Stored;
    bool Default;
    bool Expected;
  };
  const TRow rows[] = {
      {"missing entry, default true", std::nullopt, true, true},
      {"missing entry, default false", std::nullopt, false, false},
      {"empty value", "", true, true},
      {"zero", "0", true, false},
      {"one", "1", false, true},
      {"minus one", "-1", false, true},
      {"two", "2", false, true},
      {"hexadecimal zero", "$0", true, false},
      {"the word true", "true", false, false},
      {"the word false", "false", true, true},
      {"yes", "yes", false, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Holding(row.Stored).GetAsBoolean("S", "k", row.Default), row.Expected);
  }
}

TEST_F(TCustomIniFileTest, BooleansAreWrittenAsOneOrZeroAndReadBack) {
  for (const bool value : {true, false}) {
    SCOPED_TRACE(value);
    Ini.PutAsBoolean("S", "k", value);
    EXPECT_EQ(Text(), TextWith(value ? "1" : "0"));
    // The default is the opposite of the stored value, so a read that fell back to it would be
    // noticed.
    EXPECT_EQ(Ini.GetAsBoolean("S", "k", !value), value);
  }
}

TEST_F(TCustomIniFileTest, FloatsReadTheirFormsOrTheDefault) {
  struct TRow {
    const char* Name;
    std::optional<std::string> Stored;
    double Expected;
  };
  // The default is -7.5 throughout.
  const TRow rows[] = {
      {"missing entry", std::nullopt, -7.5},
      {"empty value", "", -7.5},
      {"plain", "1.5", 1.5},
      {"exponent", "2.5e+2", 250},
      {"negative zero", "-0", -0.0},
      {"infinity", "inf", Infinity},
      {"negative infinity", "-inf", -Infinity},
      {"not a number", "nan", NaN},
      {"decimal comma", "1,5", -7.5},
      {"too large", "1e400", -7.5},
      {"blank after", "1.5 ", -7.5},
      {"words", "one", -7.5},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Plain equality would not do: NaN differs from itself, and -0.0 equals 0.0, so the "not a
    // number" row would fail and a lost sign of zero would pass.
    ExpectSameDouble(Holding(row.Stored).GetAsFloat("S", "k", -7.5), row.Expected);
  }
}

// The text has as many digits as are needed to get the same double back: 0.1 + 0.2 takes 17
// significant digits, while 2.5e-3 is just "0.0025".
TEST_F(TCustomIniFileTest, FloatsAreWrittenShortestAndReadBackExactly) {
  struct TRow {
    double Value;
    const char* Text;
  };
  const TRow rows[] = {
      {-0.0, "-0"},
      {2.5e-3, "0.0025"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
      {NaN, "nan"},
      {Infinity, "inf"},
      {-Infinity, "-inf"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    Ini.PutAsFloat("S", "k", row.Value);
    EXPECT_EQ(Text(), TextWith(row.Text));
    ExpectSameDouble(Ini.GetAsFloat("S", "k", -7.5), row.Value);
  }
}

using TDateReader = TDateTime (TCustomIniFile::*)(std::string_view, std::string_view, TDateTime);
using TDateWriter = void (TCustomIniFile::*)(std::string_view, std::string_view, TDateTime);

// 2024-02-29 and 08:30:15.250 on that day.
constexpr TDateTime February29 = 1709164800;
constexpr TDateTime February29Morning = 1709195415.25;

// The date reader refuses a text with a time, but the date and time reader accepts a bare date as
// its midnight. A time alone counts seconds from midnight, so "08:30:15" is 30615.
TEST_F(TCustomIniFileTest, DatesAndTimesReadTheirFormsOrTheDefault) {
  struct TRow {
    const char* Name;
    TDateReader Read;
    std::optional<std::string> Stored;
    TDateTime Expected;
  };
  // The default is -1.5 throughout.
  const TRow rows[] = {
      {"date, missing entry", &TCustomIniFile::GetAsDate, std::nullopt, -1.5},
      {"date, empty value", &TCustomIniFile::GetAsDate, "", -1.5},
      {"date", &TCustomIniFile::GetAsDate, "2024-02-29", February29},
      {"date, no such day", &TCustomIniFile::GetAsDate, "2023-02-29", -1.5},
      {"date given a date and time", &TCustomIniFile::GetAsDate, "2024-02-29T08:30", -1.5},
      {"date and time, missing entry", &TCustomIniFile::GetAsDateTime, std::nullopt, -1.5},
      {"date and time, empty value", &TCustomIniFile::GetAsDateTime, "", -1.5},
      {"date and time", &TCustomIniFile::GetAsDateTime, "2024-02-29T08:30:15.25", February29Morning},
      {"date and time given a date", &TCustomIniFile::GetAsDateTime, "2024-02-29", February29},
      {"date and time with a zone", &TCustomIniFile::GetAsDateTime, "2024-02-29T08:30Z", -1.5},
      {"time, missing entry", &TCustomIniFile::GetAsTime, std::nullopt, -1.5},
      {"time, empty value", &TCustomIniFile::GetAsTime, "", -1.5},
      {"time", &TCustomIniFile::GetAsTime, "08:30:15", 30615},
      {"time, hour 24", &TCustomIniFile::GetAsTime, "24:00", -1.5},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // The inner parentheses are required, since a call binds tighter than the member pointer
    // operator.
    ExpectSameDouble((Holding(row.Stored).*row.Read)("S", "k", -1.5), row.Expected);
  }
}

TEST_F(TCustomIniFileTest, DatesAndTimesAreWrittenInIsoFormAndReadBack) {
  struct TRow {
    const char* Name;
    TDateWriter Write;
    TDateReader Read;
    TDateTime Value;
    const char* Text;
    // Differs from Value where the text keeps only a part of it: a date loses the time of day, and
    // a time loses the day, leaving 30615.25 of February29Morning.
    TDateTime ReadBack;
  };
  // The extremes are the first and last moments of four-digit years. The value -0.5 lies half a
  // second before 1970 and must fall on the previous day as 23:59:59.500, which rounding toward
  // zero would get wrong.
  const TRow rows[] = {
      {"date", &TCustomIniFile::PutAsDate, &TCustomIniFile::GetAsDate, February29Morning, "2024-02-29",
       February29},
      {"date and time", &TCustomIniFile::PutAsDateTime, &TCustomIniFile::GetAsDateTime,
       February29Morning, "2024-02-29T08:30:15.250", February29Morning},
      {"time", &TCustomIniFile::PutAsTime, &TCustomIniFile::GetAsTime, February29Morning,
       "08:30:15.250", 30615.25},
      {"first moment", &TCustomIniFile::PutAsDateTime, &TCustomIniFile::GetAsDateTime, -62167219200,
       "0000-01-01T00:00:00", -62167219200},
      {"last moment", &TCustomIniFile::PutAsDateTime, &TCustomIniFile::GetAsDateTime,
       253402300799.999, "9999-12-31T23:59:59.999", 253402300799.999},
      {"before the epoch", &TCustomIniFile::PutAsDateTime, &TCustomIniFile::GetAsDateTime, -0.5,
       "1969-12-31T23:59:59.500", -0.5},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    (Ini.*row.Write)("S", "k", row.Value);
    EXPECT_EQ(Text(), TextWith(row.Text));
    ExpectSameDouble((Ini.*row.Read)("S", "k", -1.5), row.ReadBack);
  }
}

TEST_F(TCustomIniFileTest, DateAndTimeWritersRefuseValuesWithoutTextAndStoreNothing) {
  struct TRow {
    const char* Name;
    TDateWriter Write;
    TDateTime Value;
    const char* Message;
  };
  // Values that are not finite have no calendar form, and 253402300800 is the first second of the
  // year 10000, just past the last moment that can be written.
  const TRow rows[] = {
      {"date of NaN", &TCustomIniFile::PutAsDate, NaN, "'nan' is not a valid date"},
      {"date and time of infinity", &TCustomIniFile::PutAsDateTime, Infinity,
       "'inf' is not a valid date and time"},
      {"time of negative infinity", &TCustomIniFile::PutAsTime, -Infinity,
       "'-inf' is not a valid time"},
      {"date and time of the year 10000", &TCustomIniFile::PutAsDateTime, 253402300800,
       "'253402300800' is not a valid date and time"},
  };
  // The writers convert before they call PutValue, so a refused value never reaches the document
  // and "old" has to survive each row.
  Ini.PutValue("S", "k", "old");
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    ExpectFailure([&] { (Ini.*row.Write)("S", "k", row.Value); }, "EConvertError", row.Message);
    EXPECT_EQ(Text(), TextWith("old"));
  }
}

// The readers with a default absorb only a failed conversion; a failure of the
// document itself reaches the caller.
TEST(TCustomIniFileFailureTest, ReadersLetOtherFailuresPass) {
  // Each reader fetches its text with GetValue, the boolean one by way of GetAsInteger, so this
  // single override makes them all fail. The fetch happens before ConvertOrDefault enters its try
  // block.
  class TUnreadableIniFile : public TIniFile {
   public:
    TUnreadableIniFile() : TIniFile("") {}
    std::string GetValue(std::string_view, std::string_view, std::string_view) override {
      throw EReadError();
    }
  };
  TUnreadableIniFile document;
  TCustomIniFile& ini = document;
  TMemoryStream stream;
  EXPECT_THROW(ini.GetAsInteger("S", "k", 1), EReadError);
  EXPECT_THROW(ini.GetAsBoolean("S", "k", true), EReadError);
  EXPECT_THROW(ini.GetAsBytes("S", "k", stream), EReadError);
  EXPECT_THROW(ini.GetAsDate("S", "k", 1), EReadError);
  EXPECT_THROW(ini.GetAsDateTime("S", "k", 1), EReadError);
  EXPECT_THROW(ini.GetAsFloat("S", "k", 1), EReadError);
  EXPECT_THROW(ini.GetAsTime("S", "k", 1), EReadError);
}

// Two digits make one byte and a lone last digit is dropped, so "ABC" gives one byte. Bytes
// replace content from the position on and the stream grows when needed: "414243" at 4 turns
// "hello" into "hellABC". A gap before the position is filled with zeros, but "A" yields no bytes
// and so leaves the stream unextended even at position 7.
TEST_F(TCustomIniFileTest, BytesAreWrittenIntoAMemoryStreamInPlace) {
  struct TRow {
    const char* Name;
    std::optional<std::string> Stored;
    std::string Content;
    int64_t Position;
    int32_t Count;
    // A std::string, as the expected content may hold zero bytes, at which a plain C string would
    // end.
    std::string After;
  };
  // The stream keeps its position in every row.
  const TRow rows[] = {
      {"missing entry", std::nullopt, "hello", 1, 0, "hello"},
      {"empty value", "", "hello", 1, 0, "hello"},
      {"empty stream", "00FF7f", "", 0, 3, "\x00\xFF\x7F"s},
      {"over the content", "4142", "hello", 1, 2, "hABlo"},
      {"across the end", "414243", "hello", 4, 3, "hellABC"},
      {"at the end", "2122", "hello", 5, 2, "hello!\""},
      {"past the end", "21", "hello", 7, 1, "hello\0\0!"s},
      {"lone character past the end", "A", "hello", 7, 0, "hello"},
      {"odd final character", "ABC", "hello", 0, 1,
       "\xAB"
       "ello"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, row.Content, row.Position);
    EXPECT_EQ(Holding(row.Stored).GetAsBytes("S", "k", stream), row.Count);
    EXPECT_EQ(ContentOf(stream), row.After);
    EXPECT_EQ(stream.StreamPosition(), row.Position);
  }
}

// The first pair, "41", is valid. Since all pairs are checked before the stream is touched, not
// even that byte is written.
TEST_F(TCustomIniFileTest, BytesThatAreNotHexadecimalLeaveTheStreamAlone) {
  Ini.PutValue("S", "k", "414G");
  TMemoryStream stream;
  Fill(stream, "hello", 1);
  ExpectFailure([&] { Ini.GetAsBytes("S", "k", stream); }, "EConvertError",
                "'414G' is not a valid byte block");
  EXPECT_EQ(ContentOf(stream), "hello");
  EXPECT_EQ(stream.StreamPosition(), 1);
}

TEST_F(TCustomIniFileTest, BytesAreWrittenIntoOtherStreamsAtTheirPosition) {
  Ini.PutValue("S", "k", "4142");

  TTempDir dir;
  const std::string path = dir.PathOf("bytes");
  {
    const auto file = CreateForWriting(path);
    file->WriteExactly("hello", 5);
    ASSERT_EQ(file->Seek(1, SeekOrigin::FromBeginning), 1);
    EXPECT_EQ(Ini.GetAsBytes("S", "k", *file), 2);
    // Unlike a memory stream, which keeps its position, another stream is written in the ordinary
    // way and moves on: 1 + 2 = 3.
    EXPECT_EQ(file->StreamPosition(), 3);
  }
  EXPECT_EQ(ReadFileBytes(path), "hABlo");

  TPipe pipe;
  THandleStream writeEnd(pipe.Ends[1]);
  EXPECT_EQ(Ini.GetAsBytes("S", "k", writeEnd), 2);
  EXPECT_EQ(pipe.ReadAvailable(), "AB");

  // A stream that takes nothing.
  THandleStream readEnd(pipe.Ends[0]);
  // The read end of a pipe is not open for writing, so the system refuses the write. The text
  // itself converts, which makes this a stream failure and not an EConvertError.
  ExpectFailure([&] { Ini.GetAsBytes("S", "k", readEnd); }, "EWriteError", "Stream write error");
}

TEST_F(TCustomIniFileTest, BytesOfAMemoryStreamAreStoredFromItsPosition) {
  struct TRow {
    const char* Name;
    std::string Content;
    int64_t Position;
    const char* Stored;
  };
  // The literals are split before "abc" because a, b and c are hexadecimal digits and would
  // otherwise be taken into the \x10 escape. A position past the end is cut back to the size, 9 to
  // 3, so the block is empty and the entry is stored as "k=".
  const TRow rows[] = {
      {"empty stream", "", 0, ""},
      {"whole content",
       "\x00\xFF\x10"
       "abc"s,
       0, "00FF10616263"},
      {"from mid-way",
       "\x00\xFF\x10"
       "abc"s,
       3, "616263"},
      {"at the end", "abc", 3, ""},
      {"past the end", "abc", 9, ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, row.Content, row.Position);
    Ini.PutAsBytes("S", "k", stream);
    EXPECT_EQ(Text(), TextWith(row.Stored));
    EXPECT_EQ(ContentOf(stream), row.Content);
    EXPECT_EQ(stream.StreamPosition(), row.Position);
  }
}

TEST_F(TCustomIniFileTest, BytesOfOtherStreamsAreReadToTheirEnd) {
  TTempDir dir;
  const std::string path = dir.PathOf("bytes");
  // More than one read request's worth, so that reading goes on to the end.
  std::string content(100'000, '\0');
  // The factor 7 is odd, so the content runs through all 256 byte values before it repeats.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  WriteFileBytes(path, "hello" + content);
  const auto file = OpenForReading(path);
  ASSERT_EQ(file->Seek(5, SeekOrigin::FromBeginning), 5);
  // CopyToEnd asks for 65536 bytes at a time, so 100,000 bytes take at least two reads. The
  // "hello" in front must not appear in the value, since reading starts at position 5.
  Ini.PutAsBytes("S", "k", *file);
  EXPECT_EQ(Ini.GetValue("S", "k", "-"), BytesToHexText(content));
  EXPECT_EQ(file->StreamPosition(), 5 + 100'000);

  TPipe pipe;
  ASSERT_EQ(write(pipe.Ends[1], "\x01\x02\xFE", 3), 3);
  // With the write end closed, a read after the three bytes reports the end of the data; with it
  // open, the empty pipe would report an error instead.
  pipe.CloseWriteEnd();
  THandleStream readEnd(pipe.Ends[0]);
  Ini.PutAsBytes("S", "k", readEnd);
  EXPECT_EQ(Text(), TextWith("0102FE"));
}

TEST_F(TCustomIniFileTest, EveryByteValueReadsBack) {
  TMemoryStream original;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    original.WriteExactly(&byte, 1);
  }
  // Writing left the stream at 256, and PutAsBytes stores only what follows the position, so
  // without the rewind the value would be empty.
  ASSERT_EQ(original.Seek(0, SeekOrigin::FromBeginning), 0);
  Ini.PutAsBytes("S", "k", original);
  TMemoryStream copy;
  EXPECT_EQ(Ini.GetAsBytes("S", "k", copy), 256);
  EXPECT_EQ(ContentOf(copy), ContentOf(original));
}

}  // namespace

}  // namespace iniedit
