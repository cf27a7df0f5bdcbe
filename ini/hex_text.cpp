/*
 * Turns bytes into hexadecimal text and back; decoding takes two calls, the first checking the
 * pairs and giving the buffer's size, the second filling it without checking the digits again.
 */
#include "ini/hex_text.h"

#include <algorithm>
#include <cassert>

#include "iniedit/convert_error.h"

namespace iniedit {

std::string BytesToHexText(std::span<const char> bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    // Where char is signed, 0xAB is negative and, shifted as it stands, would index before Digits.
    const auto value = static_cast<unsigned char>(byte);
    text.push_back(Digits[value >> 4]);
    text.push_back(Digits[value & 0x0F]);
  }
  return text;
}

size_t HexTextByteCount(std::string_view text) {
  // For "ABz", 3 / 2 * 2 = 2, so only "AB" is checked.
  const std::string_view pairs = text.substr(0, text.size() / 2 * 2);
  if (!std::all_of(pairs.begin(), pairs.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
    throw EConvertError(text, "byte block");
  }
  return pairs.size() / 2;
}

void HexTextToBytes(std::string_view text, std::span<char> target) {
  assert(target.size() == text.size() / 2);
  for (size_t i = 0; i < target.size(); ++i) {
    target[i] = static_cast<char>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
  }
}

}  // namespace iniedit
