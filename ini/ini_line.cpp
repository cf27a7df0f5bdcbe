/*
 * Classifies one line of INI text and writes entries back in normal form, driven by a grammar
 * table whose optional function pointers override the plain byte rules. Reading copies nothing:
 * the views in a TIniLine point into the caller's line, which must outlive them. Those views then
 * feed StoreAt, which can compact a line in its own buffer.
 */
#include "ini/ini_line.h"

#include <algorithm>
#include <cstring>

#include "ini/trim.h"

namespace iniedit {

const TIniGrammar& IniGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = ';',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadIniLine,
      .Continues = nullptr,
      .JoinValue = nullptr,
      .KeysIgnoreCase = false,
      .Strict = false,
      .Faithful = false,
      .NewEntrySeparator = "=",
      .DefaultSection = {},
  };
  return grammar;
}

TIniLine ReadIniLine(std::string_view line) { return ReadIniLine(IniGrammar(), line); }

bool TIniGrammar::SameKey(std::string_view key, std::string_view other) const {
  // Differing spellings of an element are equal if their ElementName forms match byte for byte;
  // KeyByte's folding is not applied here.
  if (MayNameElement(key) && MayNameElement(other) && key != other) {
    return ElementName(key) == ElementName(other);
  }
  if (!KeysIgnoreCase && !KeysDashIsUnderscore) return key == other;
  return key.size() == other.size() &&
         std::equal(key.begin(), key.end(), other.begin(),
                    [this](char a, char b) { return KeyByte(a) == KeyByte(b); });
}

std::string TIniGrammar::KeyForm(std::string_view key) const {
  std::string form = MayNameElement(key) ? ElementName(key) : std::string(key);
  for (char& c : form) c = KeyByte(c);
  return form;
}

// HeaderName takes precedence over SectionsIgnoreCase, and a grammar that sets it must set
// SectionKey too, which is called unchecked.
bool TIniGrammar::SameSection(std::string_view headerText, std::string_view name) const {
  if (HeaderName) return HeaderName(headerText) == SectionKey(name);
  return SectionsIgnoreCase ? SameIgnoringCase(headerText, name) : headerText == name;
}

TIniLine ReadIniLine(const TIniGrammar& grammar, std::string_view line) {
  const char CommentMarker = grammar.CommentMarker;
  const char HeaderOpen = grammar.HeaderOpen;
  const char HeaderClose = grammar.HeaderClose;
  const char Delimiter = grammar.Delimiter;
  TIniLine read;
  const std::string_view trimmed = Trim(line);
  // Blank, or a comment.
  if (trimmed.empty() || trimmed.front() == CommentMarker) return read;
  // A header. A lone opening byte is none: its last byte is that one.
  if (trimmed.size() >= 2 && trimmed.front() == HeaderOpen && trimmed.back() == HeaderClose) {
    read.Kind = TIniLineKind::Header;
    read.Text = Trim(trimmed.substr(1, trimmed.size() - 2));
    return read;
  }
  // The position counts from trimmed, and ContentLine shifts it back into line: for " a = b " it
  // is 2, so the value is sought from byte 4 of line.
  const size_t delimiter = trimmed.find(Delimiter);
  // A bare line, or an entry.
  return ContentLine(line, trimmed, delimiter, TrimLeft, TrimRight);
}

std::string TIniGrammar::Entry(std::string_view key, std::string_view value) const {
  std::string line;
  line.reserve(EntrySize(key, value));
  PutEntry(key, value, [&](std::string_view bytes) { line.append(bytes); });
  return line;
}

char* TIniGrammar::StoreAt(const TIniLine& read, char* destination) const {
  const auto put = [&](std::string_view bytes) {
    // Source and destination may overlap, hence memmove. Storing "  a = b" over itself moves "a"
    // from byte 2 to 0, puts "=" at 1, then moves "b" from 6 to 2.
    std::memmove(destination, bytes.data(), bytes.size());
    destination += bytes.size();
  };
  if (read.Kind == TIniLineKind::Entry) {
    PutEntry(read.Key, read.Value, put);
  } else {
    put(read.Text);
  }
  return destination;
}

}  // namespace iniedit
