#include "ini/integer_text.h"

#include <optional>

#include "ini/hex_text.h"
#include "iniedit/convert_error.h"

namespace iniedit {

namespace {

// The length of the hexadecimal prefix that text begins with, or 0. A lone "0" is
// a decimal digit, not the start of "0x".
size_t HexPrefixLength(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
  return 0;
}

// Hexadecimal digits worth at most 32 bits, as a two's-complement pattern.
std::optional<int32_t> ReadHexDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// An optional sign and decimal digits within the 32-bit signed range.
std::optional<int32_t> ReadSignedDecimal(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // One beyond INT32_MAX, so that INT32_MIN can be read as its magnitude.
  constexpr int64_t Limit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (const char c : text) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > Limit) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t TextToInteger(std::string_view text) {
  std::string_view rest = text;
  while (rest.starts_with(' ')) rest.remove_prefix(1);
  const size_t prefix = HexPrefixLength(rest);
  const std::optional<int32_t> value =
      prefix > 0 ? ReadHexDigits(rest.substr(prefix)) : ReadSignedDecimal(rest);
  if (!value) throw EConvertError(text, "integer value");
  return *value;
}

std::string IntegerToText(int32_t value) { return std::to_string(value); }

}  // namespace iniedit
