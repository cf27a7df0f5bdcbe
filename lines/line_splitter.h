// TLineSplitter: the lines of a text by the line breaks of the text form that every
// line list reads (TStrings::SplitTextIntoLines): CR LF, a lone LF and a lone CR
// each end a line, LF CR is two breaks with an empty line between, a break at the
// very end adds no empty line, a last line without a break is still a line, and the
// first NUL byte ends the text. Written once here, so that a list and the INI
// document's loader, which reads a file's lines without a list, split alike.
//
// Calling sequence: construct over a text that outlives the splitter; Next until
// it returns false; then EndsAtNul tells whether a NUL byte ended the text.
#pragma once

#include <string_view>

namespace iniedit {

class TLineSplitter {
 public:
  explicit TLineSplitter(std::string_view text) : Rest(text) {}

  // Sets line to the next line, a view into the text without its break, and
  // returns true; returns false once every line was given.
  bool Next(std::string_view& line);
  // Whether a NUL byte ended the text. Known once Next has returned false.
  bool EndsAtNul() const { return NulFound; }

 private:
  std::string_view Rest;  // the text after the lines given so far
  bool NulFound = false;
};

// Whether c is one of the bytes that break lines, LF and CR.
constexpr bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// The line of text that starts at start, without its break: the bytes up to the
// first LF, CR or NUL, or to the end.
std::string_view LineFrom(std::string_view text, size_t start);
// The size of the line break at stop in text: 2 for CR LF, 1 for a lone CR or LF,
// 0 for none (the end of the text, or a NUL).
size_t BreakSize(std::string_view text, size_t stop);

// Walking lines backwards, as the splitter would have split them: where the line
// that holds the byte before position starts, and the line that ends at a given
// place. floor is a place where a line starts; nothing before it is looked at.

// Where the line that position lies in (or ends) starts: after the last LF or CR
// before position, or floor.
// Requires: floor <= position <= text.size().
size_t LineStartBefore(std::string_view text, size_t position, size_t floor = 0);

struct TLineSpan {
  size_t Start;  // the line's first byte
  size_t Stop;   // where its break starts
  size_t End;    // after its break
  std::string_view Text(std::string_view text) const { return text.substr(Start, Stop - Start); }
};
// The line that ends at end, after its break (CR LF taken together) or, for a last
// line without one, at the end of the text.
// Requires: floor < end <= text.size(), and end is where a line ends.
TLineSpan LineBefore(std::string_view text, size_t end, size_t floor = 0);

}  // namespace iniedit
