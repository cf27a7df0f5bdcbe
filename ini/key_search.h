// TKeySearch: where a key's bytes stand in a section's text, for lookups that
// need not read every line: only a line that holds the key can be its entry,
// and a search runs far faster than reading each line.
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
  size_t Next(size_t from) const;

 private:
  // Next, without case: 16 places at a time are tried on the key's first and
  // last bytes, each folded to one case, and those that match both are compared
  // whole.
  size_t NextIgnoringCase(size_t from) const;

  std::string_view Text;
  std::string_view Key;
  bool IgnoreCase;
};

}  // namespace iniedit
