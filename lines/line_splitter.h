// TLineSplitter: the lines of a text by the line breaks of the text form that every
// line list reads (TStrings::SplitTextIntoLines): CR LF, a lone LF and a lone CR
// each end a line, LF CR is two breaks with an empty line between, a break at the
// very end adds no empty line, a last line without a break is still a line, and the
// first NUL byte ends the text. Written once here, so that a list and the INI
// document's loader, which reads a file's lines without a list, split alike.
//
// Calling sequence: construct over a text that outlives the splitter; Next until
// it returns false.
#pragma once

#include <cstddef>
#include <string_view>

class TLineSplitter {
 public:
  explicit TLineSplitter(std::string_view text);

  // Sets line to the next line, a view into the text without its break, and
  // returns true; returns false once every line was given.
  bool Next(std::string_view& line);
  // Whether the text holds a NUL byte, which ended it early.
  bool EndsAtNul() const { return NulFound; }

 private:
  std::string_view Text;  // up to the first NUL byte
  bool NulFound;
  size_t Cursor = 0;  // the start of the next line
  // The first CR at or after Cursor, or Text's size: a line that starts before it
  // can only end at an LF, so the common text without CR is searched for LF alone.
  size_t NextCarriageReturn = 0;
};
