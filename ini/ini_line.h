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
// The bytes named above are a table (TIniGrammar); the functions beside it read
// it, so that the document core, which is given a grammar, never spells a header
// or an entry itself. Only this format's table exists (IniGrammar).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace iniedit {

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
};

struct TIniGrammar {
  char CommentMarker;  // first byte of a comment line
  char HeaderOpen;     // first and last byte of a header line
  char HeaderClose;
  char Delimiter;  // between an entry's key and its value

  // What line, a line of the file without its line break, is by the reading
  // rules. The views point into line.
  TIniLine Read(std::string_view line) const;

  // The normal form. A header line, of HeaderSize bytes.
  size_t HeaderSize(std::string_view name) const { return name.size() + 2; }
  template <typename TPut>
  void PutHeader(std::string_view name, TPut put) const {
    put(std::string_view(&HeaderOpen, 1));
    put(name);
    put(std::string_view(&HeaderClose, 1));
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

// The grammar of the format this program reads and writes.
const TIniGrammar& IniGrammar();

// What line is by this program's grammar (IniGrammar().Read).
inline TIniLine ReadIniLine(std::string_view line) { return IniGrammar().Read(line); }

}  // namespace iniedit
