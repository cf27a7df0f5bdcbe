// The mysql dialect: option files as MySQL and MariaDB read them (my.cnf,
// conf.d/*.cnf; what my_print_defaults prints). A line is stripped of whitespace
// at both ends, then
//   empty, first byte "#" or ";"  blank or a comment
//   first byte "!"                 a directive: no option of this one, and the
//                                  group in force goes on after it. No edit
//                                  removes one, not even with its group
//   "[" group "]" ...              a group header: group runs to the first "]",
//                                  its trailing blanks left out; one without
//                                  "]" makes the reader refuse the file
//   option ["=" value]             an option, or, without "=", a bare option (such
//                                  as skip-name-resolve) that has no value
// A "#" outside quotes ends the line's text anywhere, even in a name or right
// after a value ("v#c" reads v); quotes are ' or ", a backslash inside them
// protects the next byte, and ";" is text. A value loses its blanks at either
// end, then its outer quotes where both ends hold the same one, then every
// escape \n \t \r \b \s (a space) \" \' \\ is decoded; a backslash before
// another byte, or at the end, is kept.
//
// An option before the first group makes the reader refuse the file.
//
// "!include FILE" and "!includedir DIR" make the reader read other files at
// their place (ini/included_files.h): FILE, or each file of DIR whose name ends
// in ".cnf", in byte order; a path is taken as written, relative to the working
// directory. The path is the rest of the line without its blanks at either end,
// "#" included; where no line break follows, the reader takes the line's last
// byte for one and drops it. A directive that names nothing, or a directory
// that does not exist, stops the reading of the file there; an unknown
// directive ("!includex", "!INCLUDE", or "!include" ending the file) is passed by.
//
// Groups compare without case, and every occurrence of one is one group; an
// option may be given again, the last counting. Names compare without case and
// with "-" and "_" alike, as the server reads them; they list as written, each
// as its last entry spells it, for my_print_defaults prints them as they stand.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ini/ini_line.h"
#include "ini/strip.h"
#include "iniedit/stream_errors.h"
#include "lines/byte_search.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view StripLeft(std::string_view text) { return StripLeftOf<IsSpace>(text); }

std::string_view StripRight(std::string_view text) { return StripRightOf<IsSpace>(text); }

constexpr bool IsQuote(char c) { return c == '"' || c == '\''; }

// text up to its first "#" outside quotes.
std::string_view WithoutComment(std::string_view text) {
  // Up to the first quote or "#" nothing counts, and a block search passes it:
  // a byte at a time, a 100 MB file of 50-byte values took 2.7 times the CPU of
  // the -k edit of it, in user mode.
  const size_t first = FindFirstOf<'#', '"', '\''>(text);
  if (first == text.size() || text[first] == '#') return text.substr(0, first);
  char quote = 0;
  bool escaped = false;
  for (size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    if (IsQuote(c) && !escaped) {
      if (quote == 0) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      }
    }
    if (quote == 0 && c == '#') return text.substr(0, i);
    escaped = quote != 0 && c == '\\' && !escaped;
  }
  return text;
}

TIniLine ReadLine(const TIniGrammar&, std::string_view line) {
  TIniLine read;
  const std::string_view stripped = StripRight(StripLeft(line));
  if (stripped.empty() || stripped.front() == '#' || stripped.front() == ';' ||
      stripped.front() == '!') {
    return read;
  }
  if (stripped.front() == '[') {
    const size_t close = stripped.find(']');
    // An unclosed header is no line the reader takes (Refusal).
    if (close == stripped.npos) {
      read.Kind = TIniLineKind::Bare;
      read.Text = stripped;
      return read;
    }
    read.Kind = TIniLineKind::Header;
    read.Text = StripRight(stripped.substr(1, close - 1));
    return read;
  }
  const std::string_view text = StripRight(WithoutComment(stripped));
  read.Kind = TIniLineKind::Entry;
  read.Text = text;
  const size_t equals = text.find('=');
  if (equals == text.npos) {
    // A bare option: its value, none, lies right after its name.
    read.Key = text;
    read.Value = text.substr(text.size());
    return read;
  }
  read.Key = StripRight(text.substr(0, equals));
  // The value from the whole line, so that an empty one lies at its text's end.
  const size_t afterEquals = static_cast<size_t>(text.data() - line.data()) + equals + 1;
  read.Value = StripLeft(line.substr(afterEquals, text.size() - equals - 1));
  return read;
}

bool Directive(std::string_view line) { return StripLeft(line).starts_with('!'); }

std::string_view Refusal(const TIniLine& read, std::string_view, bool inSection) {
  if (read.Kind == TIniLineKind::Bare) return "a group without its closing \"]\"";
  return read.Kind == TIniLineKind::Entry && !inSection ? "an option before the first group" : "";
}

// The rest of directive line after keyword, as the reader takes it: the line's
// text after "!" and keyword, where a blank (or the line's end) follows keyword;
// none where another directive is written.
std::optional<std::string_view> AfterKeyword(std::string_view line, bool ended,
                                             std::string_view keyword) {
  const std::string_view text = StripLeft(line).substr(1);
  if (!text.starts_with(keyword)) return std::nullopt;
  const std::string_view rest = text.substr(keyword.size());
  // The reader reads a line with its line feed, which counts as a blank here.
  const bool blank = rest.empty() ? ended : IsSpace(rest.front());
  return blank ? std::optional(rest) : std::nullopt;
}

// The path that rest, the text after a directive's keyword, names, or the empty
// text. The reader cuts the line where blanks end it, one byte short where no
// line break follows, which it counts as one.
std::string_view DirectivePath(std::string_view rest, bool ended) {
  if (!ended) rest.remove_suffix(1);
  return StripRight(StripLeft(rest));
}

// The files of directory that the reader reads, by path, in its order: those
// whose names end in ".cnf", sorted bytewise. Returns false for a directory that
// does not exist; throws EFOpenError for one that cannot be listed.
bool ListCnfFiles(const std::string& directory, std::vector<std::string>& paths) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
  if (!listing) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw EFOpenError(directory, TReason::OfError(errno));
  }
  std::vector<std::string> names;
  while (const dirent* found = readdir(listing.get())) {
    const std::string_view name = found->d_name;
    if (name.ends_with(".cnf")) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = directory.ends_with('/') ? directory : directory + '/';
  for (const std::string& name : names) paths.push_back(prefix + name);
  return true;
}

std::string_view Included(std::string_view line, bool ended, std::vector<std::string>& paths) {
  // "includedir" first: "include" starts it.
  if (const auto afterDir = AfterKeyword(line, ended, "includedir")) {
    const std::string_view directory = DirectivePath(*afterDir, ended);
    if (directory.empty()) return "an !includedir that names no directory";
    const bool listed = ListCnfFiles(std::string(directory), paths);
    if (!listed) return "an !includedir of a missing directory";
  } else if (const auto afterFile = AfterKeyword(line, ended, "include")) {
    const std::string_view file = DirectivePath(*afterFile, ended);
    if (file.empty()) return "an !include that names no file";
    paths.emplace_back(file);
  }
  return {};
}

// The escapes: the byte after a backslash, and the byte that it stands for.
constexpr std::string_view EscapeLetters = "ntrbs\"'\\";
constexpr std::string_view EscapedBytes = "\n\t\r\b \"'\\";

std::string JoinValue(const TIniGrammar& grammar, std::string_view entryText) {
  std::string_view text = grammar.Read(LineFrom(entryText, 0)).Value;
  if (text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  std::string value;
  value.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t escape =
        text[i] == '\\' && i + 1 < text.size() ? EscapeLetters.find(text[i + 1]) : text.npos;
    if (escape == text.npos) {
      value.push_back(text[i]);
    } else {
      value.push_back(EscapedBytes[escape]);
      ++i;
    }
  }
  return value;
}

std::string_view WriteValue(std::string_view value, std::string& written) {
  // As it is, where nothing in it is read otherwise, whatever follows it on its
  // line: no quote (which would hide an inline comment after it), no "#", no
  // escape, no line break, no blanks at either end.
  const bool plain = StripLeft(StripRight(value)).size() == value.size() &&
                     value.find_first_of("\"'#\\\n\r") == value.npos;
  if (plain) {
    written.assign(value.begin(), value.end());
    return {};
  }
  // In double quotes, escaped where it must be: a double quote, a backslash and
  // a line break.
  written.clear();
  written.push_back('"');
  for (const char c : value) {
    if (c == '"' || c == '\\' || IsLineBreak(c)) {
      written.push_back('\\');
      written.push_back(EscapeLetters[EscapedBytes.find(c)]);
    } else {
      written.push_back(c);
    }
  }
  written.push_back('"');
  return {};
}
}  // namespace

const TIniGrammar& MysqlGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = '#',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadLine,
      .JoinValue = JoinValue,
      .WriteValue = WriteValue,
      .Refusal = Refusal,
      .KeysIgnoreCase = true,
      .KeysDashIsUnderscore = true,
      .KeysListedAsWritten = true,
      .SectionsIgnoreCase = true,
      .RepeatedSections = TRepeatedSections::Merged,
      .RepeatedKeys = true,
      .RepeatedKeysListed = TRepeatedKeyListing::EachWithOwnValue,
      .Faithful = true,
      .NewEntrySeparator = " = ",
      .DefaultSection = {},
      .Directive = Directive,
      .Included = Included,
  };
  return grammar;
}

}  // namespace iniedit
