// TIncludedFiles: the files that a file's directives make its reader read at
// their place (MySQL's !include and !includedir, TIniGrammar::Included), read as
// that reader reads them, for reading only: what the reader reads in all, and
// which file gives a name last, so that an edit the reader would not see is
// refused rather than written. An included file starts with no section, its
// own directives are followed in turn, and the reader stops reading it at a
// line it would refuse in the file it was asked for; the section in force where
// the directive stands goes on after it.
//
// Calling sequence: Read over the file's text, once it is loaded; then
// ReaderText, LastGivers or AlteredDirective over that text or over the text an
// edit made of it, whose directives are the same lines in the same order.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/ini_line.h"

namespace iniedit {

class TIncludedFiles {
 public:
  // The files that the directives of text, read by grammar, include, each read
  // whole; none where grammar follows no directive or text holds none. A path
  // that names nothing, or a file that anyone may write, adds nothing, as the
  // reader passes them by. Throws EDialectRefusal where the reader refuses text
  // itself for one of its directives, EFOpenError or EReadError for an
  // included file or directory that exists but cannot be read, ENulByteError
  // for one that holds a NUL byte, std::bad_alloc.
  static std::unique_ptr<TIncludedFiles> Read(const TIniGrammar& grammar, std::string_view text);
  // None yet, for a text without directives (Read fills one).
  explicit TIncludedFiles(const TIniGrammar& grammar) : Grammar(grammar) {}
  TIncludedFiles(const TIncludedFiles&) = delete;
  TIncludedFiles& operator=(const TIncludedFiles&) = delete;

  // The text that the reader reads for text: its lines, with what each
  // directive includes after the directive's line, each line ended by a line
  // feed. Sections are named again where an included part ends, so that the
  // text reads alone as the reader reads text with its files.
  std::string ReaderText(std::string_view text) const;
  // For each of names, a section and a key: the path of the included file
  // whose line the reader reads last among those of text and its included files
  // that give key in section (for an empty key, any entry of section), names
  // compared as the grammar compares them; the empty text where that last line
  // is text's own, or no line gives it. One walk over the text for all names:
  // a walk a name made a merge of 16,000 new keys take 4.6 s of CPU, one walk
  // 0.03 s.
  std::vector<std::string> LastGivers(
      std::string_view text, const std::vector<std::pair<std::string, std::string>>& names) const;
  // The first directive line of text that makes the reader read other files
  // than it did in the text read (an edit that ends the last line, a directive
  // without a line break, changes what MySQL's reader takes for its path), or
  // none. Throws as Read throws for a directory.
  std::optional<std::string> AlteredDirective(std::string_view text) const;

 private:
  // A run of an included file's lines that the reader reads in one go, from
  // its start or from after a directive of its own, up to its next directive
  // or where the reader stops.
  struct TPart {
    const std::string* Path;
    std::string_view Lines;
    // The section in force at the part's start, by its header's text.
    std::optional<std::string_view> Section;
  };
  struct TFile {
    std::string Path;
    std::string Text;
  };

  // Reads the file at path, depth directives down from the file asked for,
  // appending its parts to parts.
  void ReadFile(const std::string& path, int depth, std::vector<TPart>& parts);
  // Calls visit(line, read, path) with each line that the reader reads for
  // text, in order, path null for text's own, and a header line where an
  // included part starts in a section or text's section goes on.
  template <typename TVisit>
  void Walk(std::string_view text, TVisit visit) const;

  const TIniGrammar& Grammar;
  std::deque<TFile> Files;  // a deque: parts point into its texts
  // The parts read at each directive of the text, in the directives' order,
  // and the paths that each directive named.
  std::vector<std::vector<TPart>> Parts;
  std::vector<std::vector<std::string>> Named;
};

}  // namespace iniedit
