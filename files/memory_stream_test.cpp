/*
 * Checks the stream kept in memory against its rules for reading, writing, seeking, resizing and
 * handing out spans of its own bytes. A table-driven test builds a new stream for each row, so no
 * row sees what another left; Fill gives it content and a position, one operation runs, and its
 * result, the content and the position are compared. Content and position are checked separately
 * because the position may stand past the end, and there only a write or a non-empty span grows
 * the content. Refused operations must leave both as they were.
 */
#include "iniedit/memory_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "iniedit/stream_errors.h"
#include "tests/expect_failure.h"

namespace iniedit {

namespace {

using namespace std::string_literals;

// A stream holding content, standing at position.
void Fill(TMemoryStream& stream, std::string_view content, int64_t position) {
  stream.WriteExactly(content.data(), static_cast<int32_t>(content.size()));
  // A failed ASSERT here returns from Fill only, so the calling test still runs on. A position
  // past the end is accepted and adds no bytes.
  ASSERT_EQ(stream.Seek(position, SeekOrigin::FromBeginning), position);
}

// Copies by length rather than up to a zero byte, so that padding shows in the comparisons.
std::string ContentOf(const TMemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

TEST(TMemoryStreamTest, WriteUpToOverwritesAndExtendsAtThePosition) {
  struct TRow {
    const char* Name;
    std::string Content;
    int64_t Position;
    std::string Written;
    int32_t Stored;
    std::string After;
    int64_t PositionAfter;
  };
  // For "past the end", position 7 plus 1 byte ends at 8, so the 5 bytes grow to 8: offsets 5 and
  // 6 become zero and "!" lands at 7. The s suffix is needed there, since a plain literal would be
  // cut at its first zero byte.
  const TRow rows[] = {
      {"empty stream", "", 0, "abc", 3, "abc", 3},
      {"inside the content", "hello", 1, "AB", 2, "hABlo", 3},
      {"across the end", "hello", 4, "XYZ", 3, "hellXYZ", 7},
      {"at the end", "hello", 5, "!", 1, "hello!", 6},
      {"past the end pads with zero bytes", "hello", 7, "!", 1, "hello\0\0!"s, 8},
      {"zero count", "hello", 2, "", 0, "hello", 2},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, row.Content, row.Position);
    EXPECT_EQ(stream.WriteUpTo(row.Written.data(), static_cast<int32_t>(row.Written.size())),
              row.Stored);
    EXPECT_EQ(ContentOf(stream), row.After);
    EXPECT_EQ(stream.StreamPosition(), row.PositionAfter);
  }
}

TEST(TMemoryStreamTest, ReadUpToStopsAtTheEnd) {
  struct TRow {
    const char* Name;
    std::string Content;
    int64_t Position;
    int32_t Count;
    std::string Read;
    int64_t PositionAfter;
  };
  // With 5 bytes and position 3, a count of 10 gives min(10, 5 - 3) = 2 bytes. A read from
  // position 9 gives none and leaves the position at 9 instead of pulling it back to the end.
  const TRow rows[] = {
      {"whole content", "hello", 0, 5, "hello", 5},
      {"more than is left", "hello", 3, 10, "lo", 5},
      {"at the end", "hello", 5, 4, "", 5},
      {"past the end", "hello", 9, 4, "", 9},
      {"zero count", "hello", 1, 0, "", 1},
      {"negative count", "hello", 1, -3, "", 1},
      {"empty stream", "", 0, 4, "", 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, row.Content, row.Position);
    // Must hold the longest read of the table, 5 bytes at present; a row with longer content needs
    // a larger buffer.
    char buffer[16] = {};
    const int32_t got = stream.ReadUpTo(buffer, row.Count);
    // Without the max, a negative result would turn into a huge size_t and break the string's
    // construction instead of failing the comparison.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max(got, 0))), row.Read);
    EXPECT_EQ(stream.StreamPosition(), row.PositionAfter);
    EXPECT_EQ(ContentOf(stream), row.Content);
  }
}

TEST(TMemoryStreamTest, SeekMovesAnywhereFromZeroUp) {
  struct TRow {
    const char* Name;
    int64_t Offset;
    // A plain number, so that a row can pass 3, which Seek answers with -1 from its default
    // branch.
    int Origin;
    int64_t Result;
    int64_t PositionAfter;
  };
  // Each row starts from a 10-byte stream standing at 4.
  const TRow rows[] = {
      {"from the beginning", 3, 0, 3, 3},
      {"back from the current position", -2, 1, 2, 2},
      {"to the end", 0, 2, 10, 10},
      {"past the end", 5, 2, 15, 15},
      {"back from the end to 0", -10, 2, 0, 0},
      {"before the beginning", -1, 0, -1, 4},
      {"before the beginning from the current position", -5, 1, -1, 4},
      {"overflowing target", INT64_MAX, 1, -1, 4},
      {"unknown origin", 0, 3, -1, 4},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, "0123456789", 4);
    // Seek stores the target only after the checks: 4 + INT64_MAX overflows, gives -1, and the
    // position is still 4.
    EXPECT_EQ(stream.Seek(row.Offset, static_cast<SeekOrigin>(row.Origin)), row.Result);
    EXPECT_EQ(stream.StreamPosition(), row.PositionAfter);
    // Even the seek to 15 must not grow the content.
    EXPECT_EQ(stream.StreamSize(), 10);
  }
}

TEST(TMemoryStreamTest, ThirtyTwoBitSeekTakesTheOriginNumber) {
  TMemoryStream stream;
  Fill(stream, "0123456789", 4);
  // The calls build on each other: 10 - 3 = 7, then 7 + 1 = 8, and the unknown origin 9 leaves it
  // at 8.
  EXPECT_EQ(stream.Seek(int32_t{-3}, uint16_t{2}), 7);
  EXPECT_EQ(stream.Seek(int32_t{1}, uint16_t{1}), 8);
  EXPECT_EQ(stream.Seek(int32_t{0}, uint16_t{9}), -1);
  EXPECT_EQ(stream.StreamPosition(), 8);
}

TEST(TMemoryStreamTest, SetStreamSizeCutsOrPadsAndKeepsThePosition) {
  struct TRow {
    const char* Name;
    int64_t Size;
    std::string After;
  };
  // Each row starts from "hello" standing at 3.
  const TRow rows[] = {
      {"cut below the position", 2, "he"},
      {"cut to nothing", 0, ""},
      {"same size", 5, "hello"},
      {"padded with zero bytes", 8, "hello\0\0\0"s},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, "hello", 3);
    stream.SetStreamSize(row.Size);
    EXPECT_EQ(ContentOf(stream), row.After);
    // After the cut to 2 bytes the position is past the end, and it is not pulled back.
    EXPECT_EQ(stream.StreamPosition(), 3);
  }

  // The 32-bit form widens its size.
  TMemoryStream stream;
  Fill(stream, "hello", 3);
  stream.SetStreamSize(int32_t{1});
  EXPECT_EQ(ContentOf(stream), "h");
  EXPECT_EQ(stream.StreamPosition(), 3);
}

TEST(TMemoryStreamTest, RefusedSizesLeaveTheContent) {
  // The nearest refused size on either side of the range, and the extremes. The range check comes
  // before the resize, so no memory is requested.
  const int64_t sizes[] = {-1, INT64_MIN, TMemoryStream::MaxSize + 1, INT64_MAX};
  for (const int64_t size : sizes) {
    SCOPED_TRACE(size);
    TMemoryStream stream;
    Fill(stream, "hello", 3);
    ExpectFailure([&] { stream.SetStreamSize(size); }, "EStreamError", "Error setting stream size");
    EXPECT_EQ(ContentOf(stream), "hello");
    EXPECT_EQ(stream.StreamPosition(), 3);
  }
}

// Writes that would take the content beyond MaxSize store nothing, and are refused
// before any memory is asked for.
TEST(TMemoryStreamTest, WritesBeyondTheMaximumStoreNothing) {
  // At MaxSize - 1 one of the two bytes would still fit, yet none is stored: a write is never cut
  // short to fit. From INT64_MAX - 1, adding 2 would overflow int64_t.
  const int64_t positions[] = {TMemoryStream::MaxSize, TMemoryStream::MaxSize - 1, INT64_MAX - 1};
  for (const int64_t position : positions) {
    SCOPED_TRACE(position);
    TMemoryStream stream;
    Fill(stream, "hello", position);
    EXPECT_EQ(stream.WriteUpTo("ab", 2), 0);
    EXPECT_EQ(ContentOf(stream), "hello");
    EXPECT_EQ(stream.StreamPosition(), position);
    // The same write through the exact form must throw, as fewer bytes were stored than asked for.
    ExpectFailure([&] { stream.WriteExactly("ab", 2); }, "EWriteError", "Stream write error");
  }
}

TEST(TMemoryStreamTest, InheritedOperationsWorkOnTheContent) {
  TMemoryStream stream;
  EXPECT_EQ(stream.StreamSize(), 0);
  EXPECT_EQ(stream.StreamPosition(), 0);
  EXPECT_TRUE(stream.Bytes().empty());

  Fill(stream, "hello", 7);
  EXPECT_EQ(stream.StreamSize(), 5);
  EXPECT_EQ(stream.StreamPosition(), 7);

  ASSERT_EQ(stream.Seek(1, SeekOrigin::FromBeginning), 1);
  char buffer[8] = {};
  stream.ReadExactly(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "ell");
  // The first read went from 1 to 4, so only "o" is left for a request of two bytes.
  ExpectFailure([&] { stream.ReadExactly(buffer, 2); }, "EReadError", "Stream read error");
  // The short read took what there was.
  EXPECT_EQ(stream.StreamPosition(), 5);
}

TEST(TMemoryStreamTest, SpanAtPositionExtendsAsAWriteWouldAndStays) {
  struct TRow {
    const char* Name;
    int64_t Position;
    int64_t Count;
    std::string Span;
    std::string After;
  };
  // Each row starts from "hello"; the span is filled with "#" after it is checked.
  const TRow rows[] = {
      {"inside the content", 1, 2, "el", "h##lo"},  {"across the end", 4, 3, "o\0\0"s, "hell###"},
      {"past the end", 7, 1, "\0"s, "hello\0\0#"s}, {"nothing at the end", 5, 0, "", "hello"},
      {"nothing past the end", 7, 0, "", "hello"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, "hello", row.Position);
    // From position 4, a count of 3 reaches 7, so the span shows the old "o" and two new zero
    // bytes. A count of 0 returns before any growth, even at position 7.
    const std::span<char> span = stream.SpanAtPosition(row.Count);
    EXPECT_EQ(std::string(span.begin(), span.end()), row.Span);
    // Filling the span must change the stream itself, as it is a view and not a copy. It holds
    // only until the content is next resized, which may move the bytes.
    std::fill(span.begin(), span.end(), '#');
    EXPECT_EQ(ContentOf(stream), row.After);
    // Unlike WriteUpTo, handing out the span does not advance the position.
    EXPECT_EQ(stream.StreamPosition(), row.Position);
  }
}

TEST(TMemoryStreamTest, SpanAtPositionRefusesWhatCannotFit) {
  struct TRow {
    const char* Name;
    int64_t Position;
    int64_t Count;
  };
  // A count of -1 at position 1 would end at 0, within range, so the sign needs a check of its
  // own. In the last row the sum of position and count overflows int64_t.
  const TRow rows[] = {
      {"negative count", 1, -1},
      {"beyond the maximum", TMemoryStream::MaxSize, 1},
      {"count beyond the maximum", 0, TMemoryStream::MaxSize + 1},
      {"far past the end", INT64_MAX, INT64_MAX},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TMemoryStream stream;
    Fill(stream, "hello", row.Position);
    ExpectFailure([&] { stream.SpanAtPosition(row.Count); }, "EStreamError",
                  "Error setting stream size");
    EXPECT_EQ(ContentOf(stream), "hello");
    EXPECT_EQ(stream.StreamPosition(), row.Position);
  }
}

TEST(TMemoryStreamTest, BytesChangeTheContentInPlace) {
  TMemoryStream stream;
  Fill(stream, "hello", 2);
  stream.Bytes()[0] = 'J';
  EXPECT_EQ(ContentOf(stream), "Jello");
  EXPECT_EQ(stream.StreamPosition(), 2);
}

}  // namespace

}  // namespace iniedit
