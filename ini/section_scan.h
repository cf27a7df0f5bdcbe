// Finding a file's sections in one pass over its bytes, which stay as they are:
// each section is known by where its header line starts, and everything else
// about it (its name, its lines, where it ends) is read from the bytes when asked.
// The pass makes no record per line.
//
// On the way the pass sizes the normal form, and finds how far the normal form of the file (each section's
// header "[name]", its stored lines and one empty line, each ended by a line feed)
// repeats the file's bytes exactly, so that a save can leave that part alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace iniedit {

struct TIniGrammar;

struct TScannedSections {
  std::vector<uint32_t> Starts;  // where each section's header line starts, in order
  size_t SameUpTo = 0;           // the normal form repeats the bytes before this offset
  bool AllSame = false;          // and all of them: the file is in the normal form
  uint64_t NormalSize = 0;       // the size of the normal form of the sections
  // Where values continue on lines of their own (TIniGrammar::ValueLineIndent):
  // the spaces and tabs that start the text's first continuation line, or none.
  std::string_view ContinuationIndent;
};

// The sections of the text that bytes hold from offset on, read by grammar. Throws ENulByteError
// when the text holds a NUL byte, std::bad_alloc. Requires: bytes.size() < 2^31.
TScannedSections ScanSections(std::string_view bytes, size_t offset, const TIniGrammar& grammar);

}  // namespace iniedit
