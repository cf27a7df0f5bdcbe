// The reading rules of the INI format for one line, written once for loading a
// file and for parsing a list of lines. A line is trimmed of blanks (bytes 0 to
// 32) at both ends and then classified, in this order:
//   empty                      blank, skipped
//   first byte ";"             a comment, skipped ("#" is no comment marker)
//   "[" ... "]"                a section header: the inner text, trimmed, names a new
//                              section (a repeated name opens a further section)
//   no "="                     a bare line, stored as it is
//   key "=" value              an entry, split at the first "=", key and value each
//                              trimmed and stored as key=value
// A bare line or an entry before the first header is skipped too; that rule needs
// to know what came before, so it is the caller's. No line is ever rejected.
#pragma once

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
  // blanks around its "=" still in.
  std::string_view Text;
  // Entry: the key and the value, each trimmed; views into the line. An empty
  // value lies at the line's end.
  std::string_view Key;
  std::string_view Value;

  // The length of the line as it is stored: for an entry, key "=" value.
  size_t StoredSize() const {
    return Kind == TIniLineKind::Entry ? Key.size() + 1 + Value.size() : Text.size();
  }
  // Writes the line as it is stored (StoredSize bytes) to destination and returns
  // where they end. destination may overlap the line, as long as it does not lie
  // after the line's first byte, so that a line can be stored over itself.
  // Requires: Kind is Bare or Entry.
  char* StoreAt(char* destination) const;
};

// What line, a line of the file without its line break, is by the reading rules.
// The views point into line.
TIniLine ReadIniLine(std::string_view line);

}  // namespace iniedit
