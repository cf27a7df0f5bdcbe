#include "ini/key_search.h"

#include <algorithm>
#include <cstring>

#include "ini/ini_line.h"

namespace iniedit {

TKeySearch::TKeySearch(std::string_view text, std::string_view key, bool ignoreCase)
    : Text(text),
      Key(key),
      IgnoreCase(ignoreCase),
      Lower(AsciiLower(key.front())),
      Upper(Lower >= 'a' && Lower <= 'z' ? static_cast<char>(Lower - 32) : Lower) {}

size_t TKeySearch::NextByte(char c, size_t from, size_t& at) const {
  const void* hit =
      from < Text.size() ? std::memchr(Text.data() + from, c, Text.size() - from) : nullptr;
  at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - Text.data()) : Text.npos;
  return at;
}

size_t TKeySearch::Next(size_t from) {
  if (!IgnoreCase) {
    if (from >= Text.size()) return Text.npos;
    const void* hit = memmem(Text.data() + from, Text.size() - from, Key.data(), Key.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - Text.data()) : Text.npos;
  }
  while (true) {
    if (!LowerKnown || (LowerAt != Text.npos && LowerAt < from)) {
      NextByte(Lower, from, LowerAt);
      LowerKnown = true;
    }
    if (Upper != Lower && (!UpperKnown || (UpperAt != Text.npos && UpperAt < from))) {
      NextByte(Upper, from, UpperAt);
      UpperKnown = true;
    }
    const size_t at = Upper != Lower ? std::min(LowerAt, UpperAt) : LowerAt;
    if (at == Text.npos || Text.size() - at < Key.size()) return Text.npos;
    if (SameIgnoringCase(Text.substr(at, Key.size()), Key)) return at;
    from = at + 1;
  }
}

}  // namespace iniedit
