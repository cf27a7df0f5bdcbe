// A text built in a fixed buffer, for the frame's reports: they are composed where
// the heap may be exhausted or inside a signal handler, so nothing here allocates,
// locks or touches errno. What passes the capacity is cut off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace iniedit {

template <size_t Capacity>
class TFixedText {
 public:
  // Appends text, as much of it as fits.
  void Append(std::string_view text) {
    for (const char byte : text) {
      if (Length == Capacity) return;
      Bytes[Length++] = byte;
    }
  }

  // Appends value in uppercase hexadecimal, zero-padded to at least minDigits.
  // Requires: minDigits <= 2 * sizeof(uintptr_t).
  void AppendHex(uintptr_t value, int minDigits) {
    char digits[2 * sizeof value];
    int count = 0;
    do {
      digits[count++] = "0123456789ABCDEF"[value % 16];
      value /= 16;
    } while (value != 0);
    while (count < minDigits) digits[count++] = '0';
    while (count > 0) Append(std::string_view(&digits[--count], 1));
  }

  const char* Data() const { return Bytes; }
  size_t Size() const { return Length; }
  std::string_view View() const { return {Bytes, Length}; }

 private:
  char Bytes[Capacity];
  size_t Length = 0;
};

}  // namespace iniedit
