#include "ini/name_repeats.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace iniedit {

namespace {
// The first table's slots: as many keys as most sections hold, with room.
constexpr size_t FirstSlots = 64;

// A bit of a table of bits bits (a power of two) for hash: its upper bits, which a
// multiply mixes.
size_t BitOf(uint32_t hash, size_t bits) { return (uint64_t{hash * 2654435769U} * bits) >> 32; }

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

TSectionRepeats::TSectionRepeats(size_t most) : Storage(most * sizeof(uint32_t)) {}

void TSectionRepeats::Add(std::string_view name) {
  // Eight bytes at a time: a multiply a word, where FNV-1a takes one a byte.
  constexpr uint64_t mix = 0x9E3779B97F4A7C15U;
  uint64_t hash = name.size();
  uint64_t word = 0;
  for (; name.size() >= sizeof word; name.remove_prefix(sizeof word)) {
    std::memcpy(&word, name.data(), sizeof word);
    hash = (hash ^ word) * mix;
    hash ^= hash >> 32;
  }
  word = 0;
  std::memcpy(&word, name.data(), name.size());
  hash = (hash ^ word) * mix;
  const auto hash32 = static_cast<uint32_t>(hash >> 32);
  std::memcpy(Storage.Data() + Count++ * sizeof hash32, &hash32, sizeof hash32);
}

int64_t TSectionRepeats::FirstRepeat(
    const std::function<std::string_view(uint32_t)>& nameAt) const {
  // A first pass sets a bit for each hash, in a table of 8 to 16 bits a name, and
  // notes the bits found set already; a second takes the names of those bits,
  // each hash with its position, and sorts them. Among 1.7 million names about
  // 90,000 share a bit, so that little is sorted, and only names of equal hashes
  // are compared. The table is the only memory of the size of the names' count
  // (2 MiB for those): on a virtual machine, fresh pages cost more than the
  // passes over them.
  const std::span<const uint32_t> hashes = Hashes();
  const size_t bits = std::bit_ceil(std::max<size_t>(hashes.size() * 8, 64));
  std::vector<uint64_t> table(bits / 64);
  std::vector<size_t> shared;
  for (const uint32_t hash : hashes) {
    const size_t bit = BitOf(hash, bits);
    if (Test(table, bit)) {
      shared.push_back(bit);
    } else {
      Set(table, bit);
    }
  }
  if (shared.empty()) return -1;
  std::fill(table.begin(), table.end(), 0);
  for (const size_t bit : shared) Set(table, bit);
  std::vector<uint64_t> items;  // a hash, and its position in the lower half
  for (size_t at = 0; at < hashes.size(); ++at) {
    if (Test(table, BitOf(hashes[at], bits))) items.push_back(uint64_t{hashes[at]} << 32 | at);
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
