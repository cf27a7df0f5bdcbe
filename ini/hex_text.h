// Digits and hexadecimal texts: whether a byte is a decimal digit, the value of a
// hexadecimal one, and byte blocks written as pairs of digits (two uppercase
// digits a byte, high half first).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace iniedit {

// Whether c is one of the ASCII digits 0 to 9, whatever the locale.
constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Each byte as two digits from "0123456789ABCDEF"; no bytes give the empty text.
std::string BytesToHexText(std::span<const char> bytes);

// The number of bytes text holds: one a pair of characters, an odd final character
// not counting, whatever it is. Throws EConvertError "'text' is not a valid byte
// block" when a pair holds a byte that is not a hexadecimal digit.
size_t HexTextByteCount(std::string_view text);

// Decodes the pairs of text into target.
// Requires: text passed HexTextByteCount, and target.size() is that count.
void HexTextToBytes(std::string_view text, std::span<char> target);

}  // namespace iniedit
