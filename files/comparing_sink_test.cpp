// The comparing sink: a text is the same as the held bytes only when every byte
// and the length agree, whatever the parts the text and the held bytes come in.
#include "files/comparing_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iniedit {

namespace {

TEST(TComparingSinkTest, SameOnlyForEqualBytesOfEqualLength) {
  const struct {
    const char* Name;
    std::string Held;
    std::vector<std::string> Pieces;
    bool Same;
  } rows[] = {
      {"empty", "", {}, true},
      {"equal, in pieces across parts", "abcdefg", {"ab", "cdefg"}, true},
      {"one byte differs", "abcdefg", {"abcdefx"}, false},
      {"text shorter", "abcdefg", {"abc"}, false},
      {"text longer", "abc", {"abcd"}, false},
      {"text where nothing is held", "", {"a"}, false},
  };
  for (const auto& row : rows) {
    for (const size_t capacity : {size_t{1}, size_t{3}, size_t{64}}) {
      SCOPED_TRACE(std::string(row.Name) + ", parts of " + std::to_string(capacity));
      std::string_view held = row.Held;
      size_t asked = 0;
      TComparingSink sink(static_cast<int64_t>(held.size()), capacity, [&](size_t count) {
        EXPECT_LE(count, held.size());
        asked += count;
        const std::string_view part = held.substr(0, count);
        held.remove_prefix(count);
        return part;
      });
      for (const std::string& piece : row.Pieces) sink.Append(piece);
      sink.Finish();
      EXPECT_EQ(sink.Same(), row.Same);
      EXPECT_LE(asked, row.Held.size());
    }
  }
}

}  // namespace

}  // namespace iniedit
