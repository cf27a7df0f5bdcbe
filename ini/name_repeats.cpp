#include "ini/name_repeats.h"

#include <algorithm>
#include <bit>

namespace iniedit {

namespace {
// The first table's slots: as many keys as most sections hold, with room.
constexpr size_t FirstSlots = 64;

// A bit of a table of bits bits (a power of two) for hash: its upper bits, which a
// multiply mixes.
size_t BitOf(uint32_t hash, size_t bits) {
  return (uint64_t{hash * 2654435769U} * bits) >> 32;
}

bool Test(const std::vector<uint64_t>& table, size_t bit) {
  return (table[bit / 64] >> (bit % 64) & 1) != 0;
}

void Set(std::vector<uint64_t>& table, size_t bit) { table[bit / 64] |= uint64_t{1} << (bit % 64); }
}  // namespace

TKeyRepeats::TKeyRepeats(const TIniGrammar& grammar, std::string_view text)
    : Grammar(grammar), Text(text), Slots(FirstSlots) {}

void TKeyRepeats::Grow() {
  std::vector<TSlot> old(Slots.size() * 2);
  old.swap(Slots);
  for (const TSlot& slot : old) {
    if (slot.Generation == Generation) {
      SlotOf(Text.substr(slot.Offset, slot.Size), slot.Hash) = slot;
    }
  }
}

void TSectionRepeats::Add(std::string_view name) {
  uint32_t hash = HashStart;
  for (const char c : name) hash = HashByte(hash, c);
  Hashes.push_back(hash);
}

int64_t TSectionRepeats::FirstRepeat(
    const std::function<std::string_view(uint32_t)>& nameAt) const {
  // A first pass sets a bit for each hash, in a table of 16 to 32 bits a name, and
  // marks the bits set twice; a second takes the names of marked bits, each hash
  // with its position, and sorts them. Among 1.7 million names about 40,000 share
  // a bit, so that little is sorted, and only names of equal hashes are compared.
  const size_t bits = std::bit_ceil(std::max<size_t>(Hashes.size() * 16, 64));
  std::vector<uint64_t> seen(bits / 64);
  std::vector<uint64_t> shared(bits / 64);
  bool any = false;
  for (const uint32_t hash : Hashes) {
    const size_t bit = BitOf(hash, bits);
    if (Test(seen, bit)) {
      Set(shared, bit);
      any = true;
    } else {
      Set(seen, bit);
    }
  }
  if (!any) return -1;
  std::vector<uint64_t> items;  // a hash, and its position in the lower half
  for (size_t at = 0; at < Hashes.size(); ++at) {
    if (Test(shared, BitOf(Hashes[at], bits))) items.push_back(uint64_t{Hashes[at]} << 32 | at);
  }
  std::sort(items.begin(), items.end());
  // A repeat is a later position of a run of equal hashes whose name an earlier
  // one of the run has.
  int64_t first = -1;
  for (size_t run = 0; run < items.size();) {
    size_t end = run + 1;
    while (end < items.size() && items[end] >> 32 == items[run] >> 32) ++end;
    for (size_t later = run + 1; later < end; ++later) {
      const auto position = static_cast<uint32_t>(items[later]);
      if (first >= 0 && position >= first) break;
      for (size_t earlier = run; earlier < later; ++earlier) {
        if (nameAt(static_cast<uint32_t>(items[earlier])) == nameAt(position)) {
          first = position;
          break;
        }
      }
    }
    run = end;
  }
  return first;
}

}  // namespace iniedit
