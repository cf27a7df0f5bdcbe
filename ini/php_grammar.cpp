// The php dialect: files as PHP's parse_ini_file(file, true, INI_SCANNER_RAW)
// reads them (php.ini, php-fpm.conf and its pools). A line is stripped of blanks
// (spaces and tabs) at both ends, then
//   empty, or first byte ";"   blank or a comment ("#" is text, even as a key)
//   "[" name "]" ...           a section header: name runs to the first "]",
//                              blanks inside kept; the rest of the line reads as
//                              a line of its own, where a comment or a bare word
//                              is nothing, but an entry or a header, which the
//                              reader reads, is refused here
//   key "=" value              an entry, split at the first "="; the key stripped
//   anything else              a bare word, which the reader ignores, unless it
//                              holds a "[" (an element without its "=")
// The reader refuses the whole file for a header indented or without its "]",
// and for an entry whose key is empty, is a word it takes for a constant (true,
// on, yes, false, off, no, none, null, in any case), holds a "[" other than
// that of a last "[offset]" (an array's element, which is a key of its own
// here), or whose name, before that, holds one of & | ~ ^ $ { } ( ) ! ". An
// element is named by its offset as the reader reads it (OffsetRead), so that
// a[x], a[ x], a["x"] and a['x'] name one element. A ";" before the "=" makes
// the line a bare word and a comment.
// A value is scanned from its first non-blank byte to the line's end. A ";" ends
// it, unless the value starts with a double quote and another double quote
// follows that ";": the quote takes back every ";" before it. What is left loses
// its trailing blanks and then a double quote at each end, when it has both.
// Nothing is an escape: a backslash is text. So "x ; c" reads x, "\"a;b\"" reads
// a;b, and "\"x\" \"y\"" reads x" "y.
//
// A repeated section replaces the earlier one wholly; of a repeated key, the last
// counts. Keys and sections compare with case.
#include <algorithm>
#include <optional>
#include <string>

#include "ini/ini_line.h"
#include "ini/strip.h"
#include "lines/byte_search.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view StripLeft(std::string_view text) { return StripLeftOf<IsBlank>(text); }

std::string_view StripRight(std::string_view text) { return StripRightOf<IsBlank>(text); }

// The value's text in text, the rest of an entry line after its "=": where it
// ends by the rule above, its blanks at either end left out. An empty value lies
// where a written one belongs, before an inline comment.
std::string_view ValueText(std::string_view text) {
  text = StripLeft(text);
  // Unquoted, the first ";" ends it: one search, where the loop below ran 1 %
  // more instructions in the php set of a 10 MB file of "kN=v" lines. A library
  // search passes the bytes after the last 16-byte block faster, but costs more
  // than it saves in a short value: with it alone, the php set of a 10 MB file
  // of 50-byte lines ran 10 % fewer instructions, that of "kN=v" lines 5 % more.
  if (text.empty() || text.front() != '"') {
    const size_t end = text.size() < 16 ? FindFirstOf<';'>(text) : text.find(';');
    return StripRight(text.substr(0, end));
  }
  size_t end = text.npos;  // the ";" that ends the value, or none
  // Only the ";" and double quotes count, and a block search passes the rest: a
  // byte at a time, a 100 MB file of 50-byte values took 2.7 times the CPU of the
  // -k edit of it, in user mode.
  for (size_t i = FindFirstOf<';', '"'>(text); i < text.size();
       i += 1 + FindFirstOf<';', '"'>(text.substr(i + 1))) {
    if (text[i] == ';' && end == text.npos) end = i;
    if (text[i] == '"') end = text.npos;
  }
  return StripRight(text.substr(0, end));
}

// The value that text, a value's text, reads as: without its outer double quotes.
std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Whether the reader takes key for a constant where a key belongs.
bool IsConstant(std::string_view key) {
  static constexpr std::string_view Constants[] = {"true", "on", "yes",  "false",
                                                   "off",  "no", "none", "null"};
  // Most keys start with another letter: comparing each with every constant ran
  // 8 % more instructions in the php set of a 10 MB file of "kN=v" lines.
  const char first = key.empty() ? '\0' : AsciiLower(key.front());
  if (first != 't' && first != 'f' && first != 'o' && first != 'y' && first != 'n') return false;
  for (const std::string_view constant : Constants) {
    if (key.size() == constant.size() &&
        std::equal(key.begin(), key.end(), constant.begin(),
                   [](char a, char b) { return AsciiLower(a) == b; })) {
      return true;
    }
  }
  return false;
}

// The offset of an array's element as the reader reads it from offset, the text
// between the key's brackets: parts in double quotes lose them and read "\""
// and "\\" as escapes, parts in single quotes lose them, and every other part
// loses its leading blanks but keeps the rest ("a[x "y" z ]" is the element
// "x yz "). An offset that is the bare word true, in any case, reads "1", and
// false or null the empty offset, which appends. None where the reader refuses
// the offset (an unclosed quote, a ";") or reads it from its environment ("${").
std::optional<std::string> OffsetRead(std::string_view offset) {
  if (offset.find("${") != offset.npos) return std::nullopt;
  std::string read;
  bool quoted = false;
  for (size_t i = 0; i < offset.size();) {
    const char quote = offset[i];
    if (quote == '"' || quote == '\'') {
      quoted = true;
      for (++i; i < offset.size() && offset[i] != quote; ++i) {
        if (quote == '"' && offset[i] == '\\' && i + 1 < offset.size() &&
            (offset[i + 1] == '"' || offset[i + 1] == '\\')) {
          ++i;
        }
        read.push_back(offset[i]);
      }
      if (i == offset.size()) return std::nullopt;
      ++i;
      continue;
    }
    const size_t end = std::min(offset.find_first_of("\"'", i), offset.size());
    const std::string_view part = StripLeft(offset.substr(i, end - i));
    if (part.find(';') != part.npos) return std::nullopt;
    read.append(part);
    i = end;
  }
  if (!quoted && SameIgnoringCase(read, "true")) return "1";
  if (!quoted && (SameIgnoringCase(read, "false") || SameIgnoringCase(read, "null"))) return "";
  return read;
}

// Whether the reader reads key as a key: an array's element "name[offset]" is one.
bool IsKey(std::string_view key) {
  if (key.empty() || IsConstant(key)) return false;
  // One block search for the bytes refused in a name and the "[" that ends the
  // name of an array's element, whose offset has rules of its own.
  const size_t open = FindFirstOf<'&', '|', '~', '^', '$', '{', '}', '(', ')', '!', '"', '['>(key);
  if (open == key.size()) return true;
  return key[open] == '[' && open > 0 && key.back() == ']' &&
         key.find_first_of("[]", open + 1) == key.size() - 1 &&
         OffsetRead(key.substr(open + 1, key.size() - open - 2)).has_value();
}

// The name of the array whose element key names: the text before its "[",
// without trailing blanks ("a [x]" sets an element of a); none for a plain key.
std::string_view ArrayOf(std::string_view key) {
  const size_t open = key.find('[');
  return open == key.npos ? std::string_view() : StripRight(key.substr(0, open));
}

std::string ElementName(std::string_view key) {
  const std::string_view array = ArrayOf(key);
  const size_t open = key.find('[');
  const std::optional<std::string> offset =
      array.empty() || !key.ends_with(']')
          ? std::nullopt
          : OffsetRead(key.substr(open + 1, key.size() - open - 2));
  if (!offset) return std::string(key);
  return std::string(array).append(1, '[').append(*offset).append(1, ']');
}

// Reads into read the line that, stripped, starts with "[". Apart from ReadLine,
// which a load calls for every line, so that reading an entry does not pay for
// the registers that reading a header needs (3 % of the instructions of the php
// set of a 10 MB file of "kN=v" lines).
[[gnu::noinline]] void ReadHeader(std::string_view line, std::string_view stripped,
                                  TIniLine& read) {
  const size_t close = stripped.find(']');
  // Indented or unclosed, a header is the reader's syntax error.
  if (close == stripped.npos || stripped.data() != line.data()) {
    read.Kind = TIniLineKind::Bare;
    read.Text = stripped;
    return;
  }
  // The reader reads what follows the "]" as a line of its own; an entry or a
  // header there could be neither found nor edited here, so the file is
  // refused (a bare line that the Key of what follows marks).
  const TIniLine rest = GrammarOf(TIniDialect::Php).Read(StripLeft(stripped.substr(close + 1)));
  if (rest.Kind != TIniLineKind::Skipped) {
    read.Kind = TIniLineKind::Bare;
    if (rest.Kind != TIniLineKind::Bare) read.Key = rest.Text;
    return;
  }
  read.Kind = TIniLineKind::Header;
  read.Text = stripped.substr(1, close - 1);
}

TIniLine ReadLine(const TIniGrammar&, std::string_view line) {
  TIniLine read;
  const std::string_view stripped = StripRight(StripLeft(line));
  if (stripped.empty() || stripped.front() == ';') return read;
  if (stripped.front() == '[') {
    ReadHeader(line, stripped, read);
    return read;
  }
  // No "=", or a ";" before it: a bare word and a comment, but a bare word
  // holding a "[" begins an array's element that lacks its "=". Every return
  // gives read, which the compiler then builds in place: a copy of it, made where
  // one return gave another object, stalled each line's read on its stores (half
  // of this function's time in a file of "k=v" lines).
  const size_t equals = FindFirstOf<'=', ';'>(stripped);
  if (equals == stripped.size() || stripped[equals] == ';') {
    if (stripped.substr(0, equals).find('[') != stripped.npos) read.Kind = TIniLineKind::Bare;
    return read;
  }
  read.Text = stripped;
  read.Key = StripRight(stripped.substr(0, equals));
  if (!IsKey(read.Key)) {
    // A syntax error: no key (a key marks an entry after a header, above).
    read.Kind = TIniLineKind::Bare;
    read.Key = {};
    return read;
  }
  read.Kind = TIniLineKind::Entry;
  // The value from the whole line, so that an empty one lies at its end.
  const size_t afterEquals = static_cast<size_t>(stripped.data() - line.data()) + equals + 1;
  const std::string_view rest = line.substr(afterEquals);
  read.Value = ValueText(rest);
  return read;
}

// Every line that is neither blank, comment, header, entry nor bare word is a
// syntax error to the reader.
std::string_view Refusal(const TIniLine& read, std::string_view, bool) {
  if (read.Kind != TIniLineKind::Bare) return "";
  return read.Key.empty() ? "a syntax error" : "an entry or a header on a section's header line";
}

std::string JoinValue(const TIniGrammar& grammar, std::string_view entryText) {
  const std::string_view line = LineFrom(entryText, 0);
  const TIniLine read = grammar.Read(line);
  const size_t afterEquals = static_cast<size_t>(read.Key.data() - line.data()) + read.Key.size();
  return std::string(Unquoted(ValueText(line.substr(line.find('=', afterEquals) + 1))));
}

std::string_view WriteValue(std::string_view value, std::string& written) {
  for (const char c : value) {
    if (IsLineBreak(c)) return "a value cannot hold a line break";
  }
  // As it is, where it reads back so whatever follows it on its line; a value
  // that starts with a double quote does not: a quote in an inline comment after
  // it would take back the ";" that starts the comment.
  if ((value.empty() || value.front() != '"') && Unquoted(ValueText(value)) == value) {
    written.assign(value.begin(), value.end());
  } else {
    // Quoted, every ";" inside is taken back by the closing quote, and the outer
    // quotes are all that the reader removes.
    written.clear();
    written.append(1, '"').append(value).append(1, '"');
  }
  return {};
}
}  // namespace

const TIniGrammar& PhpGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = ';',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadLine,
      .JoinValue = JoinValue,
      .WriteValue = WriteValue,
      .Refusal = Refusal,
      .RepeatedSections = TRepeatedSections::Replaced,
      .RepeatedKeys = true,
      .Faithful = true,
      .NewEntrySeparator = " = ",
      .DefaultSection = {},
      .ArrayOf = ArrayOf,
      .ElementName = ElementName,
  };
  return grammar;
}

}  // namespace iniedit
