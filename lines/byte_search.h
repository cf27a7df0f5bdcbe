// Finding the first of a few given bytes in a text, 16 bytes at a time: each
// block of the text is compared with every byte sought at once, a compare giving a
// byte of all ones per match. The compiler's vector types keep this portable. The
// load reads every line of a file through it (its end; a dialect's delimiter),
// where a library search costs a call per line and a search per byte sought.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace iniedit {

// The position of the first byte of text that is one of Sought, or text.size().
template <char... Sought>
size_t FindFirstOf(std::string_view text) {
  using TBlock = unsigned char __attribute__((vector_size(16)));
  // The number of bytes before the first set byte of the 8 in match, 8 for none.
  const auto bytesBefore = [](uint64_t match) -> size_t {
    if (match == 0) return 8;
    const int bits = std::endian::native == std::endian::little ? std::countr_zero(match)
                                                                : std::countl_zero(match);
    return static_cast<size_t>(bits) / 8;
  };
  size_t at = 0;
  for (; text.size() - at >= sizeof(TBlock); at += sizeof(TBlock)) {
    TBlock block;
    std::memcpy(&block, text.data() + at, sizeof block);
    const auto match = ((block == static_cast<unsigned char>(Sought)) | ...);
    uint64_t halves[2];
    std::memcpy(halves, &match, sizeof halves);
    if ((halves[0] | halves[1]) == 0) continue;
    const size_t first = bytesBefore(halves[0]);
    return at + (first < 8 ? first : 8 + bytesBefore(halves[1]));
  }
  // The tail, shorter than a block: compared with each byte sought, or, where
  // there are many, looked up in a table of them, one load a byte. PHP's keys,
  // mostly shorter than a block, are searched for eleven bytes: compared, that
  // ran 3 % more instructions in the php set of a 10 MB file of "kN=v" lines.
  if constexpr (sizeof...(Sought) > 3) {
    static constexpr std::array<bool, 256> Table = [] {
      std::array<bool, 256> table{};
      ((table[static_cast<unsigned char>(Sought)] = true), ...);
      return table;
    }();
    while (at < text.size() && !Table[static_cast<unsigned char>(text[at])]) ++at;
  } else {
    while (at < text.size() && ((text[at] != Sought) && ...)) ++at;
  }
  return at;
}

}  // namespace iniedit
