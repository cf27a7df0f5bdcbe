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

}  // namespace iniedit
