// Blank trimming as the INI format understands it: bytes 0 to 32 (space, tab, CR,
// LF and the other control bytes) are blanks; bytes from 127 up never are.
#pragma once

#include <string_view>

constexpr bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// text without its leading blanks.
std::string_view TrimLeft(std::string_view text);
// text without its trailing blanks.
std::string_view TrimRight(std::string_view text);
// text without its leading and trailing blanks; a text of blanks only becomes empty.
std::string_view Trim(std::string_view text);
