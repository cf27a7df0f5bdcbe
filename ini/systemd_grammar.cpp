// The systemd dialect: unit files, journald.conf, logind.conf and the other files
// that systemd reads (systemd.syntax(7)). A line is stripped of blanks (space, tab,
// carriage return) at both ends, then
//   empty                      blank
//   first byte "#" or ";"      a comment, also between the lines of a continued
//                              entry, where it is skipped
//   "[" name "]" ...           a section header: name runs to the first "]",
//                              untrimmed; text after it is ignored (a "[" line
//                              without "]" opens a section named by the whole line,
//                              whose entries the reader ignores)
//   key "=" value              an entry, split at the first "="; key and value each
//                              stripped of blanks
// Any other line is ignored, as is an entry before the first header. A line
// ending in a backslash (not in two) continues in the next line that is not a
// comment, whatever that line reads as: the backslash becomes a space and the
// next line, stripped, follows it. Names compare exactly. A section given again
// goes on where it left off, and a key given again keeps every assignment, the
// last one counting for a setting of one value.
//
// A value is written as it is; one that the reader cannot give back, a line break,
// blanks at either end or a backslash at the end, is refused.
#include <string>

#include "ini/ini_line.h"
#include "ini/strip.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view StripLeft(std::string_view text) { return StripLeftOf<IsBlank>(text); }

std::string_view StripRight(std::string_view text) { return StripRightOf<IsBlank>(text); }

std::string_view Strip(std::string_view text) { return StripRight(StripLeft(text)); }

bool IsComment(std::string_view stripped) {
  return !stripped.empty() && (stripped.front() == '#' || stripped.front() == ';');
}

// Whether the text of an entry so far, stripped, goes on in the next line.
bool EndsOpen(std::string_view stripped) {
  return stripped.ends_with('\\') && !stripped.ends_with("\\\\");
}

TIniLine ReadLine(const TIniGrammar&, std::string_view line) {
  TIniLine read;
  const std::string_view stripped = Strip(line);
  // Blank, or a comment.
  if (stripped.empty() || IsComment(stripped)) return read;
  // A header.
  if (stripped.front() == '[') {
    const size_t close = stripped.find(']');
    read.Kind = TIniLineKind::Header;
    read.Text = close == stripped.npos ? stripped : stripped.substr(1, close - 1);
    return read;
  }
  // An entry; a line without "=" means nothing to the reader.
  const size_t equals = stripped.find('=');
  if (equals == stripped.npos) return read;
  return ContentLine(line, stripped, equals, StripLeft, StripRight);
}

bool ContinuesAfter(std::string_view lastLine, std::string_view line) {
  return EndsOpen(Strip(lastLine)) && !IsComment(Strip(line));
}

std::string JoinValue(const TIniGrammar&, std::string_view entryText) {
  TLineSplitter lines(entryText);
  std::string_view line;
  std::string text;
  bool first = true;
  while (lines.Next(line)) {
    const std::string_view stripped = Strip(line);
    if (!first && IsComment(stripped)) continue;
    first = false;
    text.append(stripped);
    if (!EndsOpen(text)) break;
    text.back() = ' ';
  }
  const size_t equals = text.find('=');
  return std::string(Strip(std::string_view(text).substr(equals + 1)));
}

std::string_view WriteValue(std::string_view value, std::string& written) {
  if (value.find_first_of("\r\n") != value.npos) return "a value cannot hold a line break";
  if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) {
    return "a value cannot start or end with blanks";
  }
  if (value.ends_with('\\')) return "a value cannot end with a backslash";
  written = value;
  return {};
}
}  // namespace

const TIniGrammar& SystemdGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = '#',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadLine,
      .JoinValue = JoinValue,
      .WriteValue = WriteValue,
      .ContinuesAfter = ContinuesAfter,
      .RepeatedSections = TRepeatedSections::Merged,
      .RepeatedKeys = true,
      .RepeatedKeysListed = TRepeatedKeyListing::EachWithOwnValue,
      .Faithful = true,
      .NewEntrySeparator = "=",
      .DefaultSection = {},
  };
  return grammar;
}

}  // namespace iniedit
