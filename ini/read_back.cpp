#include "ini/read_back.h"

#include <algorithm>
#include <string>

#include "ini/ini_line.h"
#include "ini/trim.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {
// A line break of the text form: the written line would be split there.
bool HasLineBreak(std::string_view text) { return std::ranges::any_of(text, IsLineBreak); }

bool HasSurroundingBlanks(std::string_view name) { return Trim(name).size() != name.size(); }

// Whether the dialect's reader refuses a file that holds line, read as read, in
// a section.
bool Refused(const TIniGrammar& grammar, const TIniLine& read, std::string_view line) {
  return grammar.Refusal && !grammar.Refusal(read, line, true).empty();
}
}  // namespace

TReadBackFault ReadBackSection(std::string_view name, const TIniGrammar& grammar) {
  if (HasLineBreak(name)) return TReadBackFault::SectionLineBreak;
  std::string header;
  grammar.PutHeader(grammar.HeaderTextOf(name),
                    [&](std::string_view bytes) { header.append(bytes); });
  const TIniLine read = grammar.Read(header);
  if (Refused(grammar, read, header)) return TReadBackFault::SectionRefused;
  if (read.Kind != TIniLineKind::Header || !grammar.SameSection(read.Text, name)) {
    return TReadBackFault::SectionBlanks;
  }
  return TReadBackFault::None;
}

TEntryReadBack ReadBackEntry(std::string_view key, std::string_view value,
                             const TIniGrammar& grammar) {
  if (HasLineBreak(key)) return {TReadBackFault::KeyLineBreak};
  if (HasSurroundingBlanks(key)) return {TReadBackFault::KeyBlanks};
  std::string written;
  std::string_view stored = value;
  if (grammar.WriteValue) {
    const std::string_view reason = grammar.WriteValue(value, written);
    if (!reason.empty()) return {TReadBackFault::ValueUnwritable, reason};
    stored = written;
  } else if (HasLineBreak(value)) {
    return {TReadBackFault::ValueLineBreak};
  }
  const std::string line = grammar.Entry(key, stored);
  const TIniLine read = grammar.Read(line);
  if (Refused(grammar, read, line)) return {TReadBackFault::KeyRefused};
  if (read.Kind == TIniLineKind::Entry && read.Key == key) {
    // An element without an offset (PHP's "a[]", "a[ ]", "a[null]") is appended
    // wherever it stands: it names no one value to set, remove or read.
    if (grammar.MayNameElement(key) && grammar.ElementName(key).ends_with("[]")) {
      return {TReadBackFault::KeyAppends};
    }
    if (!grammar.Faithful) return {};
    // Read back without a copy where the line holds the value as it reads: the
    // check of a long value holds it twice already (the value and its line).
    const bool same =
        grammar.JoinValue ? grammar.JoinValue(grammar, line) == value : read.Value == value;
    return {same ? TReadBackFault::None : TReadBackFault::ValueBlanks};
  }
  // An entry is split at its first delimiter, so a key holding one would read
  // back as a shorter key, whatever it starts with.
  if (key.find(grammar.Delimiter) != key.npos) return {TReadBackFault::KeyHoldsEquals};
  if (read.Kind == TIniLineKind::Entry) return {TReadBackFault::KeyHoldsDelimiter};
  if (read.Kind == TIniLineKind::Skipped) return {TReadBackFault::KeyStartsComment};
  return {TReadBackFault::ReadsAsHeader};
}

}  // namespace iniedit
