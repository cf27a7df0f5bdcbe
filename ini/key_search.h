// TKeySearch: where a key's bytes stand in a section's text, for lookups that
// need not read every line: only a line that holds the key can be its entry,
// and the library's searches run far faster than reading each line.
#pragma once

#include <cstddef>
#include <string_view>

namespace iniedit {

class TKeySearch {
 public:
  // A search of text for key, compared exactly, or, with ignoreCase, without
  // regard to ASCII case. Requires: key is not empty.
  TKeySearch(std::string_view text, std::string_view key, bool ignoreCase);
  // Where the first place at or after from where key stands in text is, or npos.
  // Requires: from is no smaller than at the call before.
  size_t Next(size_t from);

 private:
  // Where the next byte c lies at or after from, remembered in at.
  size_t NextByte(char c, size_t from, size_t& at) const;

  std::string_view Text;
  std::string_view Key;
  bool IgnoreCase;
  // Without case, the key's first byte is searched for in each case on its own,
  // the place found last of each kept, so that neither search runs twice over
  // the same bytes.
  char Lower;
  char Upper;
  size_t LowerAt = 0;
  size_t UpperAt = 0;
  bool LowerKnown = false;
  bool UpperKnown = false;
};

}  // namespace iniedit
