// Two searches instead of one byte-by-byte scan for both breaks: the C library
// searches for one byte many at a time. LF is searched for line by line, up to the
// next CR at most; CR only once its last position is passed, so a text without CR
// costs one search for CR in all.
#include "lines/line_splitter.h"

#include <cstring>

namespace {
// The position of the first c in text from from up to (not including) to, or to.
size_t Find(std::string_view text, char c, size_t from, size_t to) {
  if (from >= to) return to;
  const void* found = std::memchr(text.data() + from, c, to - from);
  return found == nullptr ? to : static_cast<size_t>(static_cast<const char*>(found) - text.data());
}
}  // namespace

TLineSplitter::TLineSplitter(std::string_view text)
    : Text(text.substr(0, Find(text, '\0', 0, text.size()))), NulFound(Text.size() < text.size()) {
  NextCarriageReturn = Find(Text, '\r', 0, Text.size());
}

bool TLineSplitter::Next(std::string_view& line) {
  if (Cursor >= Text.size()) return false;
  const size_t end = Find(Text, '\n', Cursor, NextCarriageReturn);
  line = Text.substr(Cursor, end - Cursor);
  Cursor = end;
  if (Cursor < Text.size() && Text[Cursor] == '\r') {
    ++Cursor;
    NextCarriageReturn = Find(Text, '\r', Cursor, Text.size());
  }
  if (Cursor < Text.size() && Text[Cursor] == '\n') ++Cursor;
  return true;
}
