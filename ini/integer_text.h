// 32-bit integers as the INI document reads and writes them.
//
// Read: optional leading spaces (byte 32 only), then either an optional "-" or "+"
// and decimal digits within -2147483648..2147483647, or one of the prefixes "$",
// "x", "X", "0x", "0X" and hexadecimal digits of either case worth at most 32 bits,
// taken as a two's-complement pattern ("$FFFFFFFF" is -1, "$80000000" is
// -2147483648). Leading zeros are allowed in both forms; nothing may follow the
// digits, not even a space.
// Written: decimal digits, with "-" in front of a negative number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace iniedit {

// The value of text. Throws EConvertError "'text' is not a valid integer value"
// for any other text, the empty one and a decimal number out of range included.
int32_t TextToInteger(std::string_view text);

// The decimal text of value.
std::string IntegerToText(int32_t value);

}  // namespace iniedit
