// The line's end is searched for a block at a time (lines/byte_search.h), LF, CR
// and NUL at once: the text is read once, line by line, and a NUL byte is found on
// the way rather than in a pass of its own. Measured as whole edits of a generated
// 100 MB file against a byte-by-byte loop in the same build: 19 % less CPU for the
// first edit of a file not in the normal form, 23 to 25 % less for a file in it.
#include "lines/line_splitter.h"

#include "lines/byte_search.h"

namespace iniedit {

namespace {
// The length of the line at the start of text: the bytes before its first LF, CR or
// NUL, or all of them.
size_t LineLength(std::string_view text) { return FindFirstOf<'\n', '\r', '\0'>(text); }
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
