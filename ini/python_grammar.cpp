// The python dialect: files as Python's configparser.ConfigParser(interpolation=None)
// reads them (pylintrc, mypy.ini, setup.cfg, tox.ini, supervisord.conf, fail2ban).
// A line is stripped of whitespace at both ends (Python's: below 128, and the
// wider whitespace characters written in UTF-8), then
//   empty                      blank; inside an entry it stands for an empty line of
//                              its value, unless it ends the value
//   first byte "#" or ";"      a comment, also inside an entry, whose value it
//                              neither ends nor joins
//   indented deeper than the   a continuation: the next line of the last entry's
//   last entry's key line      value (even one that looks like a header or entry);
//                              indentation counts characters, a wide space one
//   "[" name "]" ...           a section header: name runs to the line's last "]",
//                              untrimmed; text after that "]" is ignored
//   key ("=" | ":") value      an entry, split at the first "=" or ":"; key and
//                              value each stripped; keys compare without case
// Anything else, an entry before the first header, an empty key, a repeated
// section or a repeated key in a section makes the reader refuse the file. A
// value is its lines joined by line feeds, its trailing whitespace dropped. The
// section DEFAULT gives its entries to every section that lacks them.
//
// A value is written as it is; a line feed in it starts a continuation line
// (TIniGrammar::ValueLineIndent), and an empty line inside it is an empty line,
// which the reader keeps as one when a continuation line follows. Refused, as
// the reader would give back another value: a carriage return, which ends a line
// too; a line feed at the end; a line, of a value of several, with whitespace at
// either end, or one after the first that starts with "#" or ";", a comment.
#include <algorithm>
#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ini/ini_line.h"
#include "ini/strip.h"
#include "lines/byte_search.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
// Python's whitespace among the bytes below 128: tab to CR, 28 to 31 and the
// space, a bit each of one word, so that the test costs two compares, as the load
// strips every line at four places. Compared range by range, the python set of
// a 10 MB file of "kN=v" lines ran 5 % more instructions (callgrind).
constexpr bool IsSpace(char c) {
  constexpr uint64_t Spaces = 0x1F0003E00ULL;
  return static_cast<unsigned char>(c) <= ' ' &&
         ((Spaces >> static_cast<unsigned char>(c)) & 1) != 0;
}
static_assert(IsSpace(' ') && IsSpace('\t') && IsSpace('\r') && IsSpace(28) && IsSpace(31) &&
              !IsSpace(8) && !IsSpace(14) && !IsSpace(27) && !IsSpace('x') && !IsSpace('\x85'));

// Whether the bytes are the UTF-8 form of a character above 127 that Python
// takes for whitespace (str.isspace): U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. configparser strips them from the
// ends of a line, a key and a value as it strips a space, so that a value
// written with one there would read back without it.
bool IsWideSpace(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 2) return byte(0) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0);
  if (bytes.size() != 3) return false;
  const unsigned code = (byte(0) << 16) | (byte(1) << 8) | byte(2);
  return code == 0xE19A80 || (code >= 0xE28080 && code <= 0xE2808A) || code == 0xE280A8 ||
         code == 0xE280A9 || code == 0xE280AF || code == 0xE2819F || code == 0xE38080;
}

// text, which starts (ends) with a byte above 127, without the wide whitespace
// characters and then the ASCII whitespace that it starts (ends) with.
[[gnu::noinline]] std::string_view StripWideLeft(std::string_view text) {
  for (; !text.empty() && (text.front() & 0x80) != 0; text = StripLeftOf<IsSpace>(text)) {
    const size_t size = text.size() >= 3 && IsWideSpace(text.substr(0, 3))   ? 3
                        : text.size() >= 2 && IsWideSpace(text.substr(0, 2)) ? 2
                                                                             : 0;
    if (size == 0) break;
    text.remove_prefix(size);
  }
  return text;
}

[[gnu::noinline]] std::string_view StripWideRight(std::string_view text) {
  for (; !text.empty() && (text.back() & 0x80) != 0; text = StripRightOf<IsSpace>(text)) {
    const size_t size = text.size() >= 3 && IsWideSpace(text.substr(text.size() - 3))   ? 3
                        : text.size() >= 2 && IsWideSpace(text.substr(text.size() - 2)) ? 2
                                                                                       : 0;
    if (size == 0) break;
    text.remove_suffix(size);
  }
  return text;
}

// Both strips look past the ASCII whitespace only where a byte above 127 stands
// at the end: the load strips every line, and a call a line for the rare wide
// space made the python set of a file of short lines cost a sixth more.
std::string_view StripLeft(std::string_view text) {
  text = StripLeftOf<IsSpace>(text);
  return text.empty() || (text.front() & 0x80) == 0 ? text : StripWideLeft(text);
}

std::string_view StripRight(std::string_view text) {
  text = StripRightOf<IsSpace>(text);
  return text.empty() || (text.back() & 0x80) == 0 ? text : StripWideRight(text);
}

std::string_view Strip(std::string_view text) { return StripRight(StripLeft(text)); }

// How deep line is indented, as configparser counts: in characters of the
// decoded text, so that a wide space counts one, whatever the bytes of its UTF-8
// form. Every byte of that form but the first lies in 0x80 to 0xBF.
size_t Indent(std::string_view line) {
  const std::string_view indent = line.substr(0, line.size() - StripLeft(line).size());
  return indent.size() -
         static_cast<size_t>(std::count_if(indent.begin(), indent.end(), [](char c) {
           return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
         }));
}

TIniLine ReadLine(const TIniGrammar&, std::string_view line) {
  TIniLine read;
  const std::string_view stripped = Strip(line);
  // Blank, or a comment.
  if (stripped.empty() || stripped.front() == '#' || stripped.front() == ';') return read;
  // A header: at least one byte between "[" and the last "]".
  if (stripped.front() == '[') {
    const size_t close = stripped.rfind(']');
    if (close != stripped.npos && close >= 2) {
      read.Kind = TIniLineKind::Header;
      read.Text = stripped.substr(1, close - 1);
      return read;
    }
  }
  // A bare line, which the reader refuses, or an entry split at the first "=" or
  // ":".
  const size_t delimiter = FindFirstOf<'=', ':'>(stripped);
  return ContentLine(line, stripped, delimiter < stripped.size() ? delimiter : stripped.npos,
                     StripLeft, StripRight);
}

[[gnu::noinline]] bool IndentedDeeper(std::string_view line, std::string_view than) {
  return Indent(line) > Indent(than);
}

bool Continues(std::string_view entryLine, std::string_view line) {
  // Most lines start with no whitespace, and continue nothing whatever the key
  // line's indentation: a load asks for every line, and counting both lines'
  // indentation each time ran 3 % more instructions in the python set of a 10 MB
  // file of "kN=v" lines.
  if (line.empty() || !(IsSpace(line.front()) || (line.front() & 0x80) != 0)) return false;
  return IndentedDeeper(line, entryLine);
}

// Whether a byte that starts a line may start its indentation: whitespace other
// than a line break, or a byte above 127, which may begin a wide space.
constexpr bool MayIndent(unsigned char c) {
  return (c <= ' ' && !IsLineBreak(static_cast<char>(c))) || c >= 0x80;
}

// Whether some line of text after its first is indented: only such a line
// continues an entry. Looked for 16 bytes at a time, where SSE2 is there: a line
// break followed by a byte that may indent. So a file whose lines all start at
// their first column is loaded and searched without following its entries line
// by line. That ran 13 % more instructions in the python set of a 10 MB file of
// "kN=v" lines (callgrind); this search is 13 % of those of a file of 50-byte
// lines, and the set of that file runs 7 % fewer than it did following them.
bool MayContinueIn(std::string_view text) {
  size_t at = 0;
#if defined(__SSE2__)
  unsigned carried = 0;  // 1 where the block before ended with a line break
  for (; text.size() - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')),
                                        _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    // Compared as signed, the bytes below 0x21 are those up to the space and
    // those above 127.
    const __m128i indents = _mm_andnot_si128(breaks, _mm_cmplt_epi8(block, _mm_set1_epi8(0x21)));
    const auto breakBits = static_cast<unsigned>(_mm_movemask_epi8(breaks));
    if ((((breakBits << 1) | carried) & static_cast<unsigned>(_mm_movemask_epi8(indents))) != 0) {
      return true;
    }
    carried = breakBits >> 15;
  }
  if (carried != 0 && at < text.size() && MayIndent(static_cast<unsigned char>(text[at]))) {
    return true;
  }
#endif
  for (; at + 1 < text.size(); ++at) {
    if (IsLineBreak(text[at]) && MayIndent(static_cast<unsigned char>(text[at + 1]))) return true;
  }
  return false;
}

std::string_view WriteValue(std::string_view value, std::string& written) {
  if (value.find('\r') != value.npos) return "a value cannot hold a carriage return";
  if (value.find('\n') != value.npos) {
    if (value.back() == '\n') return "a value cannot end with a line break";
    bool first = true;
    for (size_t start = 0; start <= value.size(); first = false) {
      const size_t feed = std::min(value.find('\n', start), value.size());
      const std::string_view line = value.substr(start, feed - start);
      start = feed + 1;
      if (line.empty()) continue;
      if (Strip(line).size() != line.size()) {
        return "a line of the value cannot start or end with whitespace";
      }
      if (!first && (line.front() == '#' || line.front() == ';')) {
        return "a line of the value after the first cannot start with \"#\" or \";\"";
      }
    }
  }
  written = value;
  return {};
}

std::string JoinValue(const TIniGrammar& grammar, std::string_view entryText) {
  TLineSplitter lines(entryText);
  std::string_view line;
  lines.Next(line);
  std::string value(grammar.Read(line).Value);
  while (lines.Next(line)) {
    const std::string_view stripped = Strip(line);
    // A comment inside the value is no part of it; a blank line is an empty one.
    if (!stripped.empty() && (stripped.front() == '#' || stripped.front() == ';')) continue;
    value.append("\n").append(stripped);
  }
  value.resize(StripRight(value).size());
  return value;
}
}  // namespace

const TIniGrammar& PythonGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = '#',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadLine,
      .Continues = Continues,
      .JoinValue = JoinValue,
      .WriteValue = WriteValue,
      .ValueLineIndent = "    ",
      .MayContinueIn = MayContinueIn,
      .KeysIgnoreCase = true,
      .Strict = true,
      .Faithful = true,
      .NewEntrySeparator = " = ",
      .DefaultSection = "DEFAULT",
  };
  return grammar;
}

}  // namespace iniedit
