// The git dialect: files as `git config --file F` reads and writes them
// (.git/config, .gitconfig, .gitmodules). A line, its blanks (space, tab, CR)
// at the start skipped, is
//   empty, or "#" or ";" first   blank or a comment
//   "[" name "]"                 a header; name is letters, digits, "-" and ".",
//   "[" name blanks "\"" sub "\"]"  then optionally blanks and a quoted
//                                subsection in which "\x" stands for x; a
//                                comment may follow the "]"
//   key [blanks "=" value]       an entry; key is a letter, then letters, digits
//                                and "-"; without "=" it is a bare key (true)
// A value is read byte by byte: blanks at its start and end are dropped and each
// blank inside becomes a space, outside quotes; "\"" toggles quoting and
// vanishes; "#" or ";" outside quotes starts a comment that runs to the line's
// end; the escapes are \t \n \b \\ \", and a backslash that ends a line joins the
// next. Anything else (another escape, a quote left open at the line's end, a
// byte outside the name's alphabet) makes git refuse the file. An entry may
// follow a header on its line ("[s] k = v"): it is the section's first entry.
// Entries before the first header are read (git lists them without a section)
// but cannot be named, by git or here; they stay as they are.
//
// Only a line feed, or CR LF, ends a line for git: a lone CR is a blank, and
// inside quotes a byte of the value. So a value holding a CR is written quoted,
// the CR as it is, and a line that follows a lone CR continues its entry, or
// the comment (a comment line's, or one after a header) that ends the line
// before it; after anything else it reads as a line of its own would. A key
// followed by a lone CR is refused, as only blanks and tabs may follow it.
//
// Names: the section before its first dot and the key compare without case, a
// subsection exactly; SECTION "a.b.c" is [a "b.c"], and an old-style [a.B]
// reads as a.b. The reader's name of a section is that form: lower-cased
// section, a dot, the subsection as written.
#include <algorithm>
#include <array>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ini/ini_line.h"
#include "lines/byte_search.h"

namespace iniedit {

namespace {
// The kinds of bytes, looked up in one table, as the reading of every line asks
// about most of its bytes: git's whitespace, the bytes of a value that are not
// read as themselves (a quote, an escape, the comment marks), "=", and the bytes
// of a key.
enum : unsigned char { Blank = 1, Mark = 2, Equals = 4, Letter = 8, KeyByte = 16 };
constexpr std::array<unsigned char, 256> ByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  const auto add = [&](unsigned char c, unsigned char kind) { kinds[c] |= kind; };
  for (const char c : {' ', '\t', '\r', '\n'}) add(c, Blank);
  for (const char c : {'"', '\\', '#', ';'}) add(c, Mark);
  add('=', Equals);
  for (int c = 'a'; c <= 'z'; ++c) {
    add(static_cast<unsigned char>(c), Letter | KeyByte);
    add(static_cast<unsigned char>(c - 32), Letter | KeyByte);
  }
  for (int c = '0'; c <= '9'; ++c) add(static_cast<unsigned char>(c), KeyByte);
  add('-', KeyByte);
  return kinds;
}();
constexpr bool Is(char c, unsigned char kinds) {
  return (ByteKinds[static_cast<unsigned char>(c)] & kinds) != 0;
}
// Whether every byte of text is of kind: each looked at, without a branch on
// any, as keys of every length follow each other.
bool AllAre(std::string_view text, unsigned char kind) {
  unsigned char kinds = kind;
  for (const char c : text) kinds &= ByteKinds[static_cast<unsigned char>(c)];
  return kinds != 0;
}
constexpr bool IsSpace(char c) { return Is(c, Blank); }
constexpr bool IsAlpha(char c) { return Is(c, Letter); }
constexpr bool IsKeyChar(char c) { return Is(c, KeyByte); }

size_t SkipSpaces(std::string_view text, size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// A header line's parts: where its text (between the brackets) ends, and the
// first fault.
struct THeader {
  size_t Close = std::string_view::npos;  // of the closing "]", or npos
  std::string_view Fault;
};

// Reads the header that starts with "[" at open in line.
THeader ReadHeader(std::string_view line, size_t open) {
  THeader header;
  size_t at = open + 1;
  while (at < line.size() && (IsKeyChar(line[at]) || line[at] == '.')) ++at;
  if (at == open + 1) header.Fault = "a section header without a name";
  if (at < line.size() && line[at] != ']' && IsSpace(line[at])) {
    at = SkipSpaces(line, at);
    if (at >= line.size() || line[at] != '"') {
      header.Fault = "a section header with blanks outside a quoted subsection";
    } else {
      for (++at; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\') ++at;
      }
      ++at;  // after the closing quote
    }
  }
  if (at >= line.size() || line[at] != ']') {
    if (header.Fault.empty()) header.Fault = "a section header that does not end with \"]\"";
    return header;
  }
  header.Close = at;
  return header;
}

// Where the first byte at or after from in text that is one of Bytes lies, or
// npos. Every line's key and value are looked at so, a block of bytes at a time.
template <char... Bytes>
size_t FirstOf(std::string_view text, size_t from) {
  if (from >= text.size()) return text.npos;
  const size_t at = from + FindFirstOf<Bytes...>(text.substr(from));
  return at < text.size() ? at : text.npos;
}

// Where the first byte at or after from in text that may not stand in a key
// (a letter, a digit or "-") lies, or npos: 16 bytes at a time where the
// machine compares so, the last of them in the text's last 16.
size_t FirstNonKeyByte(std::string_view text, size_t from) {
#if defined(__SSE2__)
  // Those among the 16 bytes at at, a bit each.
  const auto foundAt = [&](size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // Bytes from 128 on compare as negative, below every bound.
    const __m128i lower = block | _mm_set1_epi8(0x20);
    const __m128i keyBytes =
        (_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)) &
         _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), lower)) |
        (_mm_cmpgt_epi8(block, _mm_set1_epi8('0' - 1)) &
         _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), block)) |
        _mm_cmpeq_epi8(block, _mm_set1_epi8('-'));
    return ~static_cast<unsigned>(_mm_movemask_epi8(keyBytes)) & 0xFFFFU;
  };
  if (text.size() >= 16) {
    for (; from + 16 <= text.size(); from += 16) {
      if (const unsigned found = foundAt(from); found != 0) return from + __builtin_ctz(found);
    }
    if (from >= text.size()) return text.npos;
    const size_t last = text.size() - 16;
    const unsigned found = foundAt(last) >> (from - last);
    return found != 0 ? from + __builtin_ctz(found) : text.npos;
  }
#endif
  for (; from < text.size(); ++from) {
    if (!Is(text[from], KeyByte)) return from;
  }
  return text.npos;
}

// Where the first mark at or after from in text is, or npos.
size_t FirstMark(std::string_view text, size_t from) {
  return FirstOf<'"', '\\', '#', ';'>(text, from);
}

// Whether a value's reading must follow it byte by byte from the mark at mark
// (npos for none): a quote or an escape; a comment mark ends it, and the rest
// of its line is the comment.
bool NeedsByteByByte(std::string_view text, size_t mark) {
  return mark != text.npos && (text[mark] == '"' || text[mark] == '\\');
}

// Where the key of an entry line starts, and where it ends (its bytes up to a
// blank, "=", or the line's end).
struct TKeySpan {
  size_t Start;
  size_t Stop;
};

TKeySpan KeyOf(std::string_view line) {
  const size_t start = SkipSpaces(line, 0);
  const size_t stop = FirstOf<' ', '\t', '\r', '\n', '='>(line, start);
  return {start, std::min(stop, line.size())};
}

// Whether a line ends at at in text: at a line feed, or at a CR LF; a lone CR
// ends nothing, one at the text's end too (a text holds no break of its last
// line, so that CR is one that an empty line follows).
bool EndsLine(std::string_view text, size_t at) {
  return text[at] == '\n' || (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n');
}

// How an entry's text (its lines, from the key's) ends, as its value is read
// from after the "=" to the first line break that ends it, or the text's end.
struct TValueEnd {
  bool Open = false;  // the text ends with a backslash that joins the next line
  std::string_view Fault;
};

// Reads the value of an entry's text, giving put each of its bytes in turn. A
// template, as the load reads every entry more than once.
template <typename TPut>
TValueEnd ReadValue(std::string_view text, TPut put) {
  TValueEnd end;
  const TKeySpan key = KeyOf(text);
  // Only spaces and tabs may stand between the key and its "=" or the line's
  // end: git takes no other blank there, a lone CR included.
  size_t at = key.Stop;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at >= text.size() || text[at] != '=') {
    // A bare key.
    if (at < text.size() && !EndsLine(text, at)) {
      end.Fault = "an entry without \"=\" after its key";
    }
    return end;
  }
  size_t length = 0;  // of the value so far
  bool quoted = false;
  bool comment = false;
  size_t spaces = 0;
  // The blanks before anything but a blank or a comment are the value's, each
  // a space.
  const auto flush = [&] {
    for (; spaces > 0; --spaces, ++length) put(' ');
  };
  const auto add = [&](char c) {
    put(c);
    ++length;
  };
  for (++at; at < text.size(); ++at) {
    const char c = text[at];
    if (EndsLine(text, at)) {
      if (quoted && !comment) end.Fault = "a quote left open at the end of a line";
      return end;
    }
    if (comment) continue;
    if (IsSpace(c) && !quoted) {
      if (length > 0) ++spaces;
      continue;
    }
    if (!quoted && (c == '#' || c == ';')) {
      comment = true;
      continue;
    }
    flush();
    if (c == '"') {
      quoted = !quoted;
    } else if (c != '\\') {
      add(c);
    } else if (++at == text.size()) {
      end.Open = true;  // the value goes on in the next line, if there is one
      return end;
    } else if (EndsLine(text, at)) {
      // The break, CR LF taken together, joins the next line.
      if (text[at] == '\r') ++at;
    } else {
      switch (text[at]) {
        case 't':
          add('\t');
          break;
        case 'n':
          add('\n');
          break;
        case 'b':
          add('\b');
          break;
        case '\\':
        case '"':
          add(text[at]);
          break;
        default:
          end.Fault = "an unknown escape in a value";
          return end;
      }
    }
  }
  if (quoted) end.Fault = "a quote left open at the end of a line";
  return end;
}

TIniLine ReadLine(const TIniGrammar&, std::string_view line) {
  TIniLine read;
  const size_t start = SkipSpaces(line, 0);
  if (start == line.size() || line[start] == '#' || line[start] == ';') return read;
  if (line[start] == '[') {
    const THeader header = ReadHeader(line, start);
    read.Kind = TIniLineKind::Header;
    const size_t close = header.Close != line.npos ? header.Close : line.size();
    read.Text = line.substr(start + 1, close - start - 1);
    if (header.Close != line.npos) {
      const size_t after = SkipSpaces(line, close + 1);
      if (after < line.size() && line[after] != '#' && line[after] != ';') {
        read.EntryAfter = line.substr(after);
      }
    }
    return read;
  }
  read.Text = line.substr(start);
  // A key git refuses (TKeySpan's bytes, not all letters, digits and "-", or not
  // starting with a letter) makes a bare line, which is refused as such: an
  // entry's key needs no judging.
  const size_t keyStop = std::min(FirstNonKeyByte(line, start), line.size());
  if (!IsAlpha(line[start]) || (keyStop < line.size() && !Is(line[keyStop], Blank | Equals))) {
    read.Kind = TIniLineKind::Bare;
    return read;
  }
  const TKeySpan key{start, keyStop};
  size_t at = SkipSpaces(line, key.Stop);
  read.Key = line.substr(key.Start, key.Stop - key.Start);
  read.Kind = TIniLineKind::Entry;
  if (at == line.size()) {
    // A bare key: a value written into it goes right after the key.
    read.Value = line.substr(key.Stop, 0);
    return read;
  }
  if (line[at] != '=') {
    read.Kind = TIniLineKind::Bare;
    return read;
  }
  // The value's bytes, up to a comment outside quotes, without the blanks around.
  at = SkipSpaces(line, at + 1);
  size_t stop = at;
  const size_t mark = FirstMark(line, at);
  if (!NeedsByteByByte(line, mark)) {
    // Most values: a comment mark, if any, ends it.
    stop = std::min(mark, line.size());
    while (stop > at && IsSpace(line[stop - 1])) --stop;
    read.Value = line.substr(at, stop - at);
    read.Literal = true;
    return read;
  }
  bool quoted = false;
  for (size_t i = at; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      ++i;
      stop = std::min(i + 1, line.size());
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '#' || c == ';')) break;
    if (!IsSpace(c)) stop = i + 1;
  }
  read.Value = line.substr(at, stop - at);
  return read;
}

bool ContinuesAfter(std::string_view entryText, std::string_view line) {
  // The two are views of one text: what lies between them is the line break.
  const char* end = entryText.data() + entryText.size();
  if (line.data() == end + 1 && *end == '\r') return true;
  // Most entries hold no backslash at all.
  return entryText.find('\\') != entryText.npos && ReadValue(entryText, [](char) {}).Open;
}

bool ContinuesComment(std::string_view text, std::string_view line) {
  // After a lone CR, the line goes on: in a comment, whether the comment is a
  // line's own or follows a header, as the rest of it.
  const char* end = text.data() + text.size();
  if (line.data() != end + 1 || *end != '\r') return false;
  const size_t start = SkipSpaces(text, 0);
  if (start == text.size()) return false;
  if (text[start] == '#' || text[start] == ';') return true;
  if (text[start] != '[') return false;
  const THeader header = ReadHeader(text, start);
  if (header.Close == text.npos) return false;
  const size_t after = SkipSpaces(text, header.Close + 1);
  return after < text.size() && (text[after] == '#' || text[after] == ';');
}

bool MayContinueIn(std::string_view text) {
  // Only after a backslash, or a lone CR (one at the text's end may be that of
  // its last line, or one that the next header continues).
  if (text.find('\\') != text.npos) return true;
  for (size_t cr = text.find('\r'); cr != text.npos; cr = text.find('\r', cr + 2)) {
    if (cr + 1 == text.size() || text[cr + 1] != '\n') return true;
  }
  return false;
}

std::string JoinValue(const TIniGrammar&, std::string_view entryText) {
  std::string value;
  ReadValue(entryText, [&](char c) { value.push_back(c); });
  return value;
}

// Why git refuses key, or the empty text.
std::string_view KeyFault(std::string_view key) {
  if (key.empty() || !IsAlpha(key.front())) return "a key that does not start with a letter";
  if (!AllAre(key, KeyByte)) return "a key with a byte other than a letter, a digit or \"-\"";
  return {};
}

std::string_view Refusal(const TIniLine& read, std::string_view text, bool) {
  if (read.Kind == TIniLineKind::Header) {
    const THeader header = ReadHeader(text, SkipSpaces(text, 0));
    if (!header.Fault.empty()) return header.Fault;
    // The entry after it is asked about on its own.
    if (read.EntryAfter.starts_with('[')) return "a second section header on a header line";
    return {};
  }
  if (read.Kind == TIniLineKind::Entry) {
    // Its key is one git takes (ReadLine). Most entries are one line whose
    // value, as read, holds no quote or escape: nothing in them is refused.
    const bool oneLine = read.Text.data() + read.Text.size() == text.data() + text.size();
    if (oneLine && read.Literal) return {};
    return ReadValue(text, [](char) {}).Fault;
  }
  const TKeySpan key = KeyOf(text);
  if (const std::string_view fault = KeyFault(text.substr(key.Start, key.Stop - key.Start));
      !fault.empty()) {
    return fault;
  }
  if (NeedsByteByByte(text, FirstMark(text, key.Stop))) return ReadValue(text, [](char) {}).Fault;
  // Otherwise only a key that is followed by neither "=" nor the line's end is
  // wrong.
  const size_t at = SkipSpaces(text, key.Stop);
  if (at < text.size() && text[at] != '=' && text[at] != '\n' && text[at] != '\r') {
    return "an entry without \"=\" after its key";
  }
  return {};
}

// The form of a name in which the names git takes for one section are equal:
// the section, up to the first dot, lower-cased.
std::string SectionKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c == '.') break;
    c = AsciiLower(c);
  }
  return key;
}

std::string HeaderName(std::string_view headerText) {
  // Old style: lower-cased whole.
  const size_t quote = headerText.find('"');
  std::string name(headerText.substr(0, quote));
  if (quote == headerText.npos) {
    for (char& c : name) c = AsciiLower(c);
    return name;
  }
  // The section, the blanks before the quote dropped, then its subsection.
  while (!name.empty() && IsSpace(name.back())) name.pop_back();
  for (char& c : name) c = AsciiLower(c);
  name.push_back('.');
  std::string_view sub = headerText.substr(quote + 1);
  if (sub.ends_with('"')) sub.remove_suffix(1);
  for (size_t i = 0; i < sub.size(); ++i) {
    if (sub[i] == '\\' && i + 1 < sub.size()) ++i;
    name.push_back(sub[i]);
  }
  return name;
}

std::string HeaderText(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == name.npos) return std::string(name);
  std::string text(name.substr(0, dot));
  text.append(" \"");
  for (const char c : name.substr(dot + 1)) {
    if (c == '"' || c == '\\') text.push_back('\\');
    text.push_back(c);
  }
  text.push_back('"');
  return text;
}

std::string_view WriteValue(std::string_view value, std::string& written) {
  // git has no escape for a CR, and reads one outside quotes as a blank.
  const bool quoted =
      value.starts_with(' ') || value.ends_with(' ') || value.find_first_of("#;\r") != value.npos;
  written.clear();
  if (quoted) written.push_back('"');
  for (const char c : value) {
    switch (c) {
      case '"':
        written.append("\\\"");
        break;
      case '\\':
        written.append("\\\\");
        break;
      case '\n':
        written.append("\\n");
        break;
      case '\t':
        written.append("\\t");
        break;
      default:
        written.push_back(c);
    }
  }
  if (quoted) written.push_back('"');
  return {};
}
}  // namespace

const TIniGrammar& GitGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = '#',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadLine,
      .JoinValue = JoinValue,
      .WriteValue = WriteValue,
      .ContinuesAfter = ContinuesAfter,
      .MayContinueIn = MayContinueIn,
      .LoneCrEndsLine = false,
      .ContinuesComment = ContinuesComment,
      .Refusal = Refusal,
      .KeysIgnoreCase = true,
      .RepeatedSections = TRepeatedSections::Merged,
      .RepeatedKeys = true,
      .RepeatedKeysListed = TRepeatedKeyListing::EachWithOwnValue,
      .Faithful = true,
      .NewEntrySeparator = " = ",
      .DefaultSection = {},
      .NewEntryIndent = "\t",
      .BlankBeforeNewSection = false,
      .HeaderName = HeaderName,
      .SectionKey = SectionKey,
      .HeaderText = HeaderText,
      .ReadsLeadingEntries = true,
  };
  return grammar;
}

}  // namespace iniedit
