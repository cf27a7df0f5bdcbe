// TIniGenerator: makes INI texts that look like real configuration files, for the
// benchmarks. The same seed gives the same bytes on every machine and compiler (the
// generator draws from its own random sequence, not from the library's
// distributions), so that two runs, before and after a change, measure one input.
//
// Calling sequence: construct with a seed; FileText for a whole file (then
// LastSection and EditKey name what the edit benchmarks change), or the building
// blocks SectionName, EntryKey and EntryValue to fill lookup tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TIniGenerator {
 public:
  explicit TIniGenerator(uint64_t seed);

  // A file of exactly size bytes, every line ended by LF: a few comment lines at
  // the top, then sections of 5 to 50 entries "key=value" (some written
  // "key = value"), with an occasional comment line before a header or an entry,
  // and one blank line after each section. Keys are unique within their section.
  // The last section is cut short where the size runs out, and a comment line fills
  // the bytes left over. Too small a size gives a text without sections.
  std::string FileText(size_t size);
  // The name of the last section of the latest FileText; empty when none fitted.
  const std::string& LastSection() const { return LastSectionName; }
  // The first key of that section: setting it edits an existing entry, and a list
  // searched from either end has to pass over the rest of the section.
  const std::string& EditKey() const { return EditKeyName; }

  // A section name, such as "storage-17", unique among those this generator made.
  std::string SectionName();
  // A key of 3 to 20 bytes: a lower-case letter, then letters, digits and "-".
  std::string EntryKey();
  // A value of 0 to 80 bytes: words, numbers and paths, no blank at either end.
  std::string EntryValue();

 private:
  // A number in 0..limit-1. Requires: limit > 0.
  uint64_t Below(uint64_t limit);
  // A number in low..high. Requires: low <= high.
  size_t Between(size_t low, size_t high);
  // "; " and words: a comment line without its line end.
  std::string CommentLine();

  uint64_t State;               // the random sequence's position (splitmix64)
  uint64_t SectionsMade = 0;    // numbers the section names
  std::string LastSectionName;  // see LastSection
  std::string EditKeyName;      // see EditKey
};
