// The line's end is searched for 16 bytes at a time, comparing them with LF, CR and
// NUL at once: the text is read once, line by line, and a NUL byte is found on the
// way rather than in a pass of its own. The compiler's vector types keep this
// portable; a compare with a byte compares every byte of the block with it and
// gives a byte of all ones per match. Measured as whole edits of a generated 100 MB
// file against a byte-by-byte loop in the same build: 19 % less CPU for the first
// edit of a file not in the normal form, 23 to 25 % less for a file in it.
#include "lines/line_splitter.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace iniedit {

namespace {
using TBlock = unsigned char __attribute__((vector_size(16)));

// The number of bytes before the first set byte of the 8 in match, 8 for none.
size_t BytesBefore(uint64_t match) {
  if (match == 0) return 8;
  const int bits = std::endian::native == std::endian::little ? std::countr_zero(match)
                                                              : std::countl_zero(match);
  return static_cast<size_t>(bits) / 8;
}

bool IsBreakOrNul(char c) { return IsLineBreak(c) || c == '\0'; }

// The length of the line at the start of text: the bytes before its first LF, CR or
// NUL, or all of them.
size_t LineLength(std::string_view text) {
  constexpr unsigned char lineFeed = '\n';
  constexpr unsigned char carriageReturn = '\r';
  size_t at = 0;
  for (; text.size() - at >= sizeof(TBlock); at += sizeof(TBlock)) {
    TBlock block;
    std::memcpy(&block, text.data() + at, sizeof block);
    const auto match = (block == lineFeed) | (block == carriageReturn) | (block == 0);
    uint64_t halves[2];
    std::memcpy(halves, &match, sizeof halves);
    if ((halves[0] | halves[1]) == 0) continue;
    const size_t first = BytesBefore(halves[0]);
    return at + (first < 8 ? first : 8 + BytesBefore(halves[1]));
  }
  while (at < text.size() && !IsBreakOrNul(text[at])) ++at;
  return at;
}
}  // namespace

std::string_view LineFrom(std::string_view text, size_t start) {
  text.remove_prefix(start);
  return text.substr(0, LineLength(text));
}

size_t BreakSize(std::string_view text, size_t stop) {
  if (stop >= text.size()) return 0;
  if (text[stop] == '\r') return stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1;
  return text[stop] == '\n' ? 1 : 0;
}

size_t LineStartBefore(std::string_view text, size_t position, size_t floor) {
  while (position > floor && !IsLineBreak(text[position - 1])) --position;
  return position;
}

TLineSpan LineBefore(std::string_view text, size_t end, size_t floor) {
  size_t breakSize = 0;
  if (text[end - 1] == '\n') {
    breakSize = end - 1 > floor && text[end - 2] == '\r' ? 2 : 1;
  } else if (text[end - 1] == '\r') {
    breakSize = 1;
  }
  const size_t stop = end - breakSize;
  return {LineStartBefore(text, stop, floor), stop, end};
}

bool TLineSplitter::Next(std::string_view& line) {
  if (Rest.empty()) return false;
  // The first NUL ends the text; the part of its line before it was given already.
  if (Rest.front() == '\0') {
    NulFound = true;
    return false;
  }
  line = LineFrom(Rest, 0);
  Rest.remove_prefix(line.size() + BreakSize(Rest, line.size()));
  return true;
}

}  // namespace iniedit
