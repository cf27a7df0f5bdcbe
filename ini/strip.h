// Stripping a text of the bytes that a reader takes for blanks at its ends. Each
// dialect's reader has its own set of them (Python's whitespace, GLib's ASCII
// spaces, PHP's space and tab, ...), given as the test IsBlankByte.
#pragma once

#include <string_view>

namespace iniedit {

// text without its leading bytes that IsBlankByte holds for.
template <bool (*IsBlankByte)(char)>
constexpr std::string_view StripLeftOf(std::string_view text) {
  while (!text.empty() && IsBlankByte(text.front())) text.remove_prefix(1);
  return text;
}

// text without its trailing bytes that IsBlankByte holds for.
template <bool (*IsBlankByte)(char)>
constexpr std::string_view StripRightOf(std::string_view text) {
  while (!text.empty() && IsBlankByte(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace iniedit
