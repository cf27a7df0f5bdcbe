// The splitter searches for a line's end 16 bytes at a time, then byte by byte in
// the rest: a break or a NUL at any position of a block, in either half, or in the
// rest must end the line exactly there. The text form itself is tested on the
// lists (lines/strings_test.cpp).
#include "lines/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace iniedit {

using namespace std::string_literals;

namespace {

// length bytes that end no line: bytes from 0x80 up (negative as signed chars),
// other control bytes, blanks and "=".
std::string Filler(size_t length) {
  const std::string pattern = "ab\xFF\x0B\x80 =\x0C\x7F"s;
  std::string filler;
  for (size_t i = 0; i < length; ++i) filler.push_back(pattern[i % pattern.size()]);
  return filler;
}

struct TSplit {
  std::vector<std::string> Lines;
  bool EndsAtNul;
  bool operator==(const TSplit&) const = default;
};

TSplit Split(std::string_view text) {
  TLineSplitter splitter(text);
  TSplit split{{}, false};
  std::string_view line;
  while (splitter.Next(line)) split.Lines.emplace_back(line);
  split.EndsAtNul = splitter.EndsAtNul();
  return split;
}

TEST(TLineSplitterTest, EndsLinesAtEveryPositionOfABlock) {
  struct TEnd {
    const char* Name;
    std::string Bytes;  // what follows the first line
    // The lines after the first, and whether a NUL ended the text.
    std::vector<std::string> Rest;
    bool EndsAtNul;
  };
  const TEnd ends[] = {
      {"LF", "\nz", {"z"}, false},           {"CR", "\rz", {"z"}, false},
      {"CR LF", "\r\nz", {"z"}, false},      {"LF CR", "\n\rz", {"", "z"}, false},
      {"break at the end", "\n", {}, false}, {"end of the text", "", {}, false},
      {"NUL", "\0z\n"s, {}, true},           {"NUL after a break", "\n\0z"s, {}, true},
  };
  for (size_t length = 0; length <= 40; ++length) {
    for (const TEnd& end : ends) {
      SCOPED_TRACE(std::string(end.Name) + " after " + std::to_string(length) + " bytes");
      const std::string first = Filler(length);
      TSplit expected{end.Rest, end.EndsAtNul};
      // An empty first line exists only where a break ends it.
      const bool firstIsALine = length > 0 || (!end.Bytes.empty() && end.Bytes[0] != '\0');
      if (firstIsALine) expected.Lines.insert(expected.Lines.begin(), first);
      EXPECT_EQ(Split(first + end.Bytes), expected);
    }
  }
}

// Walking back from the end gives the splitter's lines in reverse, with every
// kind of break, a last line without one, and a floor inside the text.
TEST(TLineSplitterTest, BackwardWalkMeetsTheSameLines) {
  const std::string texts[] = {"a\nb\r\nc\rd", "a\n\rb\r\n", "\r\n\r\n", "x", "\n", "a\r\r\nb\n\n"};
  for (const std::string& text : texts) {
    for (size_t floor = 0; floor < text.size();
         floor = LineFrom(text, floor).size() + floor +
                 BreakSize(text, floor + LineFrom(text, floor).size())) {
      SCOPED_TRACE(::testing::PrintToString(text) + " from " + std::to_string(floor));
      std::vector<std::string> backwards;
      for (size_t end = text.size(); end > floor;) {
        const TLineSpan line = LineBefore(text, end, floor);
        EXPECT_EQ(line.End, end);
        EXPECT_EQ(LineStartBefore(text, line.Stop, floor), line.Start);
        backwards.emplace(backwards.begin(), line.Text(text));
        end = line.Start;
      }
      EXPECT_EQ(backwards, Split(std::string_view(text).substr(floor)).Lines);
    }
  }
}

}  // namespace

}  // namespace iniedit
