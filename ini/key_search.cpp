/*
 * Finds the next place of a key at or after an offset, by memmem when case counts, otherwise by an
 * SSE2 filter over 16 places at a time and a plain loop for the rest. The search holds only views,
 * so the text and key must outlive it.
 */
#include "ini/key_search.h"

#include <cstring>

#include "ini/ini_line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iniedit {

TKeySearch::TKeySearch(std::string_view text, std::string_view key, bool ignoreCase)
    : Text(text), Key(key), IgnoreCase(ignoreCase) {}

size_t TKeySearch::Next(size_t from) const {
  if (IgnoreCase) return NextIgnoringCase(from);
  // Past the end, the size subtraction below would wrap around.
  if (from >= Text.size()) return Text.npos;
  const void* hit = memmem(Text.data() + from, Text.size() - from, Key.data(), Key.size());
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - Text.data()) : Text.npos;
}

size_t TKeySearch::NextIgnoringCase(size_t from) const {
  const size_t size = Key.size();
  const auto keyAt = [&](size_t at) { return SameIgnoringCase(Text.substr(at, size), Key); };
#if defined(__SSE2__)
  // A byte folded to one case: a letter's bit 0x20 set. Other bytes that the
  // fold makes alike only make a place worth comparing.
  const auto fold = [](char c) { return static_cast<char>(c | 0x20); };
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i first = _mm_set1_epi8(fold(Key.front()));
  const __m128i last = _mm_set1_epi8(fold(Key.back()));
  // Both loads must stay inside Text: a 3-byte key needs 18 bytes from here.
  for (; from + size - 1 + 16 <= Text.size(); from += 16) {
    const auto at = [&](size_t offset) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + offset)) | caseBit;
    };
    unsigned places = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(at(from), first) & _mm_cmpeq_epi8(at(from + size - 1), last)));
    // Each round clears the lowest set bit, so places are tried in ascending order.
    for (; places != 0; places &= places - 1) {
      const size_t place = from + __builtin_ctz(places);
      if (keyAt(place)) return place;
    }
  }
#endif
  // Takes the places too near the end for a full block.
  for (; from + size <= Text.size(); ++from) {
    if (keyAt(from)) return from;
  }
  return Text.npos;
}

}  // namespace iniedit
