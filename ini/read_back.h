// Whether the lines that a change writes read back as what was asked: a section
// name must come back from its header "[name]", and a key and value from their
// entry line "key=value", by the reading rules (ini/ini_line.h). A name or line
// that would not is refused before anything is changed, since the next load would
// find another section or key, or none.
//
// The answer names the first fault, in this order: for a section, a line break,
// a header that the dialect's reader refuses (TIniGrammar::Refusal), then blanks at
// either end; for an entry, a line break in the key, blanks at either end of the
// key, a line break in the value, a line that the dialect's reader refuses
// (TIniGrammar::Refusal), then a line that reads as an entry
// of another key ("=" or another delimiter in the key), as a comment, or as a
// section header; a key that appends an element to an array
// (TIniGrammar::ArrayOf); last, in a grammar whose values must read back exactly, a
// value that would read back without its blanks at either end. A grammar that
// writes values its own way (TIniGrammar::WriteValue) names its own fault of the
// value, in place of the line break, and is read back through its written form.
#pragma once

#include <string_view>

#include "ini/ini_line.h"

namespace iniedit {

enum class TReadBackFault {
  None,
  SectionLineBreak,
  SectionBlanks,
  SectionRefused,
  KeyLineBreak,
  KeyBlanks,
  ValueLineBreak,
  KeyHoldsEquals,
  KeyHoldsDelimiter,
  KeyStartsComment,
  KeyRefused,
  KeyAppends,
  ReadsAsHeader,
  ValueBlanks,
  ValueUnwritable,
};

// How the header of a section named name reads back by grammar.
// Requires: name is not empty.
TReadBackFault ReadBackSection(std::string_view name, const TIniGrammar& grammar = IniGrammar());
// How an entry line reads back: its first fault and, for ValueUnwritable, why the
// grammar cannot hold the value (TIniGrammar::WriteValue's phrase), found once.
struct TEntryReadBack {
  TReadBackFault Fault = TReadBackFault::None;
  std::string_view Reason = {};
};
// How the entry line key=value reads back by grammar.
// Requires: key is not empty.
TEntryReadBack ReadBackEntry(std::string_view key, std::string_view value,
                             const TIniGrammar& grammar = IniGrammar());

}  // namespace iniedit
