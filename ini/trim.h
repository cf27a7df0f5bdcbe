// Blank trimming as the INI format understands it: bytes 0 to 32 (space, tab, CR,
// LF and the other control bytes) are blanks; bytes from 127 up never are. Defined
// here, as the load trims every line of a file two or three times.
#pragma once

#include <string_view>

namespace iniedit {

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// text without its leading blanks.
constexpr std::string_view TrimLeft(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  return text.substr(start);
}

// text without its trailing blanks.
constexpr std::string_view TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

// text without its leading and trailing blanks; a text of blanks only becomes empty.
constexpr std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

}  // namespace iniedit
