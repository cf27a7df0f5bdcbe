// The grammar of one line of the INI format: how a line reads, and how a header
// and an entry are written in the normal form, written once for loading a file,
// parsing a list of lines, sizing and writing the text. A line is trimmed of
// blanks (bytes 0 to 32) at both ends and then classified, in this order:
//   empty                      blank, skipped
//   first byte ";"             a comment, skipped ("#" is no comment marker)
//   "[" ... "]"                a section header: the inner text, trimmed, names a new
//                              section (a repeated name opens a further section)
//   no "="                     a bare line, stored as it is
//   key "=" value              an entry, split at the first "=", key and value each
//                              trimmed and stored as key=value
// A bare line or an entry before the first header is skipped too; that rule needs
// to know what came before, so it is the caller's. No line is ever rejected.
//
// A grammar is a dialect: the bytes named above are a table (TIniGrammar), and the
// few rules a table cannot say (how a line reads, whether a line continues an
// entry, how names compare) are functions of it, so that the document core, which
// is given a grammar, never spells a header or an entry itself. This format's
// grammar is IniGrammar; the others, each that of the program that reads such
// files, are in ini/dialects.cpp (GrammarOf).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "iniedit/dialect.h"

namespace iniedit {

// c lower-cased, when it is an ASCII capital.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Whether text and other are the same but for ASCII case.
constexpr bool SameIgnoringCase(std::string_view text, std::string_view other) {
  if (text.size() != other.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (AsciiLower(text[i]) != AsciiLower(other[i])) return false;
  }
  return true;
}

enum class TIniLineKind { Skipped, Header, Bare, Entry };

// A UTF-8 byte-order mark at the start of a text is no part of its first line.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The size of the byte-order mark that text starts with: 3, or 0 for none.
constexpr size_t ByteOrderMarkSize(std::string_view text) {
  return text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

struct TIniLine {
  TIniLineKind Kind = TIniLineKind::Skipped;
  // Header: the section name. Bare: the stored line. Entry: the line trimmed,
  // blanks around its delimiter still in.
  std::string_view Text;
  // Entry: the key and the value, each trimmed; views into the line. An empty
  // value lies at the line's end.
  std::string_view Key;
  std::string_view Value;
  // Entry: Value is what the reader reads, byte for byte, if no line continues
  // the entry (nothing in it is quoted or escaped). Only a grammar that reads
  // values otherwise (TIniGrammar::JoinValue) tells, so that judging the value
  // may stop there; false says nothing.
  bool Literal = false;
  // Header: an entry that follows the header on its line, from its key to the
  // line's end, for a reader that takes one there (git's "[s] k = v"); none
  // otherwise. The section's lines start with it: it is read, found, set and
  // removed as the section's first entry.
  std::string_view EntryAfter;

  // Whether an entry has a delimiter: one without (MySQL's bare option) has no
  // value, and its empty Value lies right after its key.
  bool HasDelimiter() const { return Value.data() != Key.data() + Key.size(); }
};

// The bare line or entry that line, stripped being line without its blanks at
// either end, is: a bare line when delimiter, a position in stripped, is npos;
// else an entry split there, key and value stripped by stripLeft and stripRight.
// Its value is taken from the whole line, so that an empty value lies at the
// line's end, after the blanks that follow the delimiter: where a value written
// into it belongs.
template <typename TStrip>
TIniLine ContentLine(std::string_view line, std::string_view stripped, size_t delimiter,
                     TStrip stripLeft, TStrip stripRight) {
  TIniLine read;
  read.Text = stripped;
  if (delimiter == std::string_view::npos) {
    read.Kind = TIniLineKind::Bare;
    return read;
  }
  read.Kind = TIniLineKind::Entry;
  read.Key = stripRight(stripped.substr(0, delimiter));
  const size_t afterDelimiter = static_cast<size_t>(stripped.data() - line.data()) + delimiter + 1;
  read.Value = stripRight(stripLeft(line.substr(afterDelimiter)));
  return read;
}

// What a section name given again means.
enum class TRepeatedSections {
  // It opens a further section; the last one of the name is the one found.
  Apart,
  // Every occurrence of the name is one section, their entries read in order: a
  // lookup looks in all of them, the last value counting; a new key goes after
  // the last entry of the last occurrence; a removal removes every occurrence;
  // the name is listed once.
  Merged,
  // The last occurrence replaces the earlier ones wholly: lookups see the last
  // only; a removal removes every occurrence; the name is listed once.
  Replaced,
};

// How the reader lists a key given more than once in a section, its merged
// occurrences included.
enum class TRepeatedKeyListing {
  // Once, where it first appears, with the value that counts.
  Once,
  // At each of its entries, in order, each with its own value (my_print_defaults,
  // git config --list).
  EachWithOwnValue,
  // At each of its entries, in order, each with the value that counts, which is
  // all the reader gives (GLib's g_key_file_get_keys, then get_string).
  EachWithCountedValue,
};

struct TIniGrammar {
  char CommentMarker;  // first byte of a comment line
  char HeaderOpen;     // first and last byte of a header line
  char HeaderClose;
  char Delimiter;  // between an entry's key and its value, as stored and written
  // How a line reads (ReadIniLine for this format).
  TIniLine (*ReadLine)(const TIniGrammar& grammar, std::string_view line);
  // Whether line, neither blank nor a comment, continues the entry whose first
  // line is entryLine; none where no line continues another. Blank lines and
  // comments between an entry and its continuation are inside the entry.
  bool (*Continues)(std::string_view entryLine, std::string_view line) = nullptr;
  // The value as the reader gives it, from the entry's whole text (first line to
  // its last continuation line), also from the stored form of an entry that the
  // document adds (key, Delimiter, the written value). None: the value is the
  // line's, as read.
  std::string (*JoinValue)(const TIniGrammar& grammar, std::string_view entryText) = nullptr;
  // Puts into written the text that the reader reads back as exactly value, and
  // returns the empty text; or returns why the dialect cannot hold value, a short
  // lower-case phrase. None: values are written as given.
  std::string_view (*WriteValue)(std::string_view value, std::string& written) = nullptr;
  // Where a written value's line feeds start continuation lines (Python's
  // configparser): each line of the value after the first goes on a line of its
  // own, after the file's line end, indented as the file's first continuation
  // line is where that is deeper than the entry's key, else by the key's
  // indentation and this; an empty line of the value is an empty line. None:
  // a written value holds no line feed.
  std::string_view ValueLineIndent = {};
  // Whether line continues the entry whose text so far, from its first line to
  // its last line so far, is entryText, for readers whose lines continue by how
  // the line before them ends (a trailing backslash, which a comment or quotes
  // before it may make text), whatever the next line reads as; comments between
  // are inside the entry. None where lines continue by Continues or not at all.
  bool (*ContinuesAfter)(std::string_view entryText, std::string_view line) = nullptr;
  // Whether some line of text (a file's, or a section's lines) may continue the
  // entry before it, for a grammar whose lines may (MayContinue): where none
  // may, a load does not follow entries line by line, and a lookup searches for
  // a key's bytes instead of reading every line. None: any line may.
  bool (*MayContinueIn)(std::string_view text) = nullptr;
  // A lone CR ends a line for the reader. Where it does not (git), new lines
  // never end with one, nor follow one directly: what follows a lone CR is the
  // rest of the line before it (ContinuesAfter, ContinuesComment).
  bool LoneCrEndsLine = true;
  // Whether line is the rest of the comment that text, lines of one text up to
  // the one before line, ends with, for a reader whose lines end otherwise than
  // the text's (git's lone CR ends none, LoneCrEndsLine), past which alone a
  // comment goes on. text starts at the start of a line; it may be a comment,
  // a header, or any other line. None: no comment goes on past its line.
  bool (*ContinuesComment)(std::string_view text, std::string_view line) = nullptr;
  // Why the reader refuses a whole file that holds a line read as read, a
  // short lower-case phrase; the empty text where it reads it. read is how the
  // first line of text reads, its views pointing into text, which is the line's
  // whole text: a header's line, or an entry's or a bare line's text
  // from its first line (from its key, for an entry after a header) to its last
  // continuation line, so that a reader whose values span lines is judged on the
  // whole value. inSection: the line comes after the first header. A load asks
  // once for each header, entry and bare line, once the line's end is known
  // (never for blank lines and comments); a change asks for each line it would
  // write, whatever it reads as. None: only Strict and RefusesStrayLines refuse
  // lines.
  std::string_view (*Refusal)(const TIniLine& read, std::string_view text,
                              bool inSection) = nullptr;
  // Keys compare without regard to ASCII case.
  bool KeysIgnoreCase = false;
  // Keys compare with "-" and "_" alike (MySQL's option names).
  bool KeysDashIsUnderscore = false;
  // Keys that compare without regard to case list as their last entry writes
  // them, where the reader prints names as written; else lower-cased.
  bool KeysListedAsWritten = false;
  // Section names compare without regard to ASCII case.
  bool SectionsIgnoreCase = false;
  // What a section name given again in the file means to the reader.
  TRepeatedSections RepeatedSections = TRepeatedSections::Apart;
  // A key may appear more than once in a section (its merged occurrences
  // included): the last counts; a set writes the value in the last one's line and
  // removes the others, and a removal removes them all.
  bool RepeatedKeys = false;
  // How the reader lists a key that RepeatedKeys lets repeat.
  TRepeatedKeyListing RepeatedKeysListed = TRepeatedKeyListing::Once;
  // The reader refuses the whole file for a repeated section, a repeated key in a
  // section, a line that is neither comment nor header nor entry, an entry
  // before the first header, or an empty key.
  bool Strict = false;
  // Edits keep every byte they do not concern; written values read back exactly
  // as given, or are refused; new entries copy their neighbour's form.
  bool Faithful = false;
  // Between a key and its value in a new entry that has no neighbour to copy.
  std::string_view NewEntrySeparator = "=";
  // The section whose entries every other section inherits, or none.
  std::string_view DefaultSection;
  // The reader refuses the whole file for a line that is neither comment nor
  // header nor entry, an entry before the first header, or an empty key, as a
  // Strict one does, but takes repeated sections and keys.
  bool RefusesStrayLines = false;
  // In front of the key of a new entry that has no neighbour to copy.
  std::string_view NewEntryIndent = {};
  // A new section is set off by a blank line from the text before it (git
  // writes its new sections right after the last line).
  bool BlankBeforeNewSection = true;
  // Section names where the reader does not take a section's name as the bytes
  // between its header's brackets, compared exactly (null for all three: it
  // does). HeaderName gives the name of the section that a header opens, from
  // its text (Read().Text), and SectionKey a name as a caller gives it, each in
  // the one form in which the names that the reader takes for one section are
  // equal bytes: that form is compared and hashed, and lists name sections by
  // HeaderName. HeaderText is the text between the brackets of a new header for
  // a section named name.
  std::string (*HeaderName)(std::string_view headerText) = nullptr;
  std::string (*SectionKey)(std::string_view name) = nullptr;
  std::string (*HeaderText)(std::string_view name) = nullptr;
  // Whether line, which reads as Skipped, is a directive that makes the reader
  // read another file (MySQL's !include): it holds no entry of its section, and
  // no edit removes it, not even the removal of that section. None: no line is.
  bool (*Directive)(std::string_view line) = nullptr;
  // For a directive line (Directive) that makes the reader read other files at
  // its place: puts their paths into paths, in the order in which it reads
  // them, and returns the empty text; or returns why the reader stops reading
  // the file that holds line there, a short lower-case phrase (where that file
  // is the one it was asked to read, it refuses it). ended: a line break
  // follows line. A path may name nothing, which the reader passes by. Throws
  // EFOpenError for a directory that exists but cannot be listed. None: no
  // directive reads other files (ini/included_files.h).
  std::string_view (*Included)(std::string_view line, bool ended,
                               std::vector<std::string>& paths) = nullptr;
  // Whether the reader, as it runs here, leaves out the entries with key when it
  // reads the file (GLib keeps only the translations, such as Name[de], into
  // the languages of its environment): edits reach them, but lookups and key
  // lists pass them by. None: it leaves out none.
  bool (*LeftOut)(std::string_view key) = nullptr;
  // Why the reader refuses to give the value of the entry whose whole text is
  // entryText, though it reads the file (GLib's value with an escape it does not
  // know), a short lower-case phrase; the empty text where it gives the value
  // (JoinValue). None: it always does.
  std::string_view (*Unreadable)(std::string_view entryText) = nullptr;
  // For a reader whose keys may name an array's element (PHP's "a[x]", the
  // name, "[", an offset, "]", where an offset of blanks only appends): the
  // name of the array whose element key names, or the empty text for a key that
  // names none (ini/array_entries.h). None: no key does.
  std::string_view (*ArrayOf)(std::string_view key) = nullptr;
  // For a reader that does not read an element's offset as written (PHP reads
  // a[x], a[ x], a["x"] and a['x'] as one element): the key in the one form in
  // which keys that name one element are equal bytes, "name[offset]" with the
  // offset as the reader reads it; key itself for a key that names no element,
  // or an offset that the reader refuses. None: keys compare as KeyByte says.
  std::string (*ElementName)(std::string_view key) = nullptr;
  // The reader reads the entries before the first header, in no section (git
  // lists them without one): lists of the whole file show them first. No edit
  // reaches them, as no caller can name them.
  bool ReadsLeadingEntries = false;

  // What line, a line of the file without its line break, is by the reading
  // rules. The views point into line.
  TIniLine Read(std::string_view line) const { return ReadLine(*this, line); }
  // Whether key and other name the same key.
  bool SameKey(std::string_view key, std::string_view other) const;
  // key in the one form in which keys that name the same key are equal bytes.
  std::string KeyForm(std::string_view key) const;
  // Whether key may name an element whose offset the reader does not read as
  // written (ElementName), so that its bytes alone cannot find it.
  bool MayNameElement(std::string_view key) const {
    return ElementName != nullptr && key.ends_with(']') && !ArrayOf(key).empty();
  }
  // Whether the section whose header's text is headerText (Read().Text) is the
  // one that name, as a caller gives it, names.
  bool SameSection(std::string_view headerText, std::string_view name) const;
  // The byte c of a key as keys compare: the same for bytes that compare alike.
  char KeyByte(char c) const {
    if (KeysIgnoreCase) c = AsciiLower(c);
    return KeysDashIsUnderscore && c == '-' ? '_' : c;
  }
  // Whether a line may continue the entry before it.
  bool MayContinue() const {
    return Continues != nullptr || ContinuesAfter != nullptr || ContinuesComment != nullptr;
  }

  // The normal form. A header line, of HeaderSize bytes, from the text between
  // its brackets (a section's name, where the grammar has no HeaderText).
  size_t HeaderSize(std::string_view name) const { return name.size() + 2; }
  template <typename TPut>
  void PutHeader(std::string_view text, TPut put) const {
    put(std::string_view(&HeaderOpen, 1));
    put(text);
    put(std::string_view(&HeaderClose, 1));
  }
  // The text of the header of a new section that a caller names name.
  std::string HeaderTextOf(std::string_view name) const {
    return HeaderText ? HeaderText(name) : std::string(name);
  }
  // An entry line, of EntrySize bytes, as stored in an entry list.
  size_t EntrySize(std::string_view key, std::string_view value) const {
    return key.size() + 1 + value.size();
  }
  template <typename TPut>
  void PutEntry(std::string_view key, std::string_view value, TPut put) const {
    put(key);
    put(std::string_view(&Delimiter, 1));
    put(value);
  }
  std::string Entry(std::string_view key, std::string_view value) const;
  // The line that read stands for, as stored: an entry's key and value, or a bare
  // line's text; StoredSize bytes.
  // Requires, here and below: read.Kind is Bare or Entry.
  size_t StoredSize(const TIniLine& read) const {
    return read.Kind == TIniLineKind::Entry ? EntrySize(read.Key, read.Value) : read.Text.size();
  }
  // Writes that line to destination and returns where it ends. destination may
  // overlap the line read, as long as it does not lie after the line's first byte,
  // so that a line can be stored over itself.
  char* StoreAt(const TIniLine& read, char* destination) const;
  // The value of a stored entry line whose key is key: what follows the key's
  // delimiter.
  // Requires: line is such a line.
  std::string_view StoredValue(std::string_view line, std::string_view key) const {
    return line.substr(key.size() + 1);
  }
};

// Tells, line by line in order, which lines continue an entry or a comment,
// for a grammar whose lines may (TIniGrammar::MayContinue).
class TEntryTracker {
 public:
  explicit TEntryTracker(const TIniGrammar& grammar) : Grammar(grammar) {}
  // Whether line, read as kind, is no line of its own: it continues the entry
  // before it, or the comment before it (InComment), whatever it reads as.
  // Requires: grammar.MayContinue(), and the lines given are one text's, in order.
  bool Continues(std::string_view line, TIniLineKind kind) {
    InTail = false;
    if (Entry.data() != nullptr && Grammar.ContinuesAfter &&
        Grammar.ContinuesAfter(Span(Entry, Last), line)) {
      Last = line;
      return true;
    }
    if (Grammar.ContinuesComment) {
      if (Comment.data() != nullptr && Grammar.ContinuesComment(Comment, line)) {
        Comment = Span(Comment, line);
        InTail = true;
        return true;
      }
      Comment = line;
    }
    if (kind == TIniLineKind::Skipped) return false;
    if (Entry.data() != nullptr && Grammar.Continues && Grammar.Continues(Entry, line)) return true;
    Entry = kind == TIniLineKind::Entry ? line : std::string_view();
    Last = line;
    return false;
  }
  // Whether the line that Continues last told of continues a comment, which
  // holds no entry, rather than an entry.
  bool InComment() const { return InTail; }

 private:
  // The text of one text's lines from first to last.
  static std::string_view Span(std::string_view first, std::string_view last) {
    return std::string_view(first.data(),
                            static_cast<size_t>(last.data() + last.size() - first.data()));
  }

  const TIniGrammar& Grammar;
  std::string_view Entry;    // the first line of the last entry, or none
  std::string_view Last;     // the last line of that entry so far
  std::string_view Comment;  // the last line, with the lines that went on with it
  bool InTail = false;       // the line last told of continues a comment
};

// The grammar of the format this program reads and writes.
const TIniGrammar& IniGrammar();
// The grammar of dialect (ini/dialects.cpp).
const TIniGrammar& GrammarOf(TIniDialect dialect);

// What line is by this program's grammar.
TIniLine ReadIniLine(std::string_view line);
// The same, by grammar's bytes: the line's reading rule of this format.
TIniLine ReadIniLine(const TIniGrammar& grammar, std::string_view line);

}  // namespace iniedit
