// TPlaceIndex: a hash index from names to the places that hold them (a
// section's position, the start of an entry's line), for the section store's
// lookups. It keeps no copy of a name: a slot holds the place and the name's
// hash, 8 bytes, and the name is read back from where it lies only when the
// hashes agree. At most three quarters of the slots are used, so an index costs
// 11 to 21 bytes a name and one allocation, where a node-based table took about
// 58: a key index of a section of a million keys takes 0.1 s to build, against
// 0.9 s for std::unordered_map (whole runs of --merge, bench/whole_process_bench.sh).
//
// Calling sequence: Put each name with its place, later ones replacing an equal
// name's; Find any number of times between them. The caller passes nameAt, which
// gives the name at a place, to both.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ini/ini_line.h"

namespace iniedit {

class TPlaceIndex {
 public:
  // An index whose names compare exactly, or, with ignoreCase, without regard to
  // ASCII case.
  explicit TPlaceIndex(bool ignoreCase = false) : IgnoreCase(ignoreCase) {}

  // Makes room for count names in all. Throws std::bad_alloc, the index as it was.
  void Reserve(size_t count);

  // Records place for name, in place of the place of an equal name. Throws
  // std::bad_alloc, the index as it was.
  template <typename TNameAt>
  void Put(std::string_view name, uint32_t place, TNameAt nameAt) {
    if (4 * (Used + 1) > 3 * Slots.size()) Reserve(2 * Used + 1);
    const uint32_t hash = HashOf(name);
    for (size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      TSlot& slot = Slots[at];
      if (slot.Place == NoPlace) {
        slot = {place, hash};
        ++Used;
        return;
      }
      if (slot.Hash == hash && Same(nameAt(slot.Place), name)) {
        slot.Place = place;
        return;
      }
    }
  }

  // The place recorded for name, or none.
  template <typename TNameAt>
  std::optional<uint32_t> Find(std::string_view name, TNameAt nameAt) const {
    if (Slots.empty()) return std::nullopt;
    const uint32_t hash = HashOf(name);
    for (size_t at = hash & Mask();; at = (at + 1) & Mask()) {
      const TSlot& slot = Slots[at];
      if (slot.Place == NoPlace) return std::nullopt;
      if (slot.Hash == hash && Same(nameAt(slot.Place), name)) return slot.Place;
    }
  }

 private:
  struct TSlot {
    uint32_t Place;
    uint32_t Hash;
  };
  static constexpr uint32_t NoPlace = UINT32_MAX;

  uint32_t HashOf(std::string_view name) const {
    if (!IgnoreCase) return static_cast<uint32_t>(std::hash<std::string_view>()(name));
    uint32_t hash = 2166136261U;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(AsciiLower(c))) * 16777619U;
    return hash;
  }
  bool Same(std::string_view name, std::string_view other) const {
    return IgnoreCase ? SameIgnoringCase(name, other) : name == other;
  }
  size_t Mask() const { return Slots.size() - 1; }

  std::vector<TSlot> Slots;  // a power of two of them, or none
  size_t Used = 0;
  bool IgnoreCase;
};

}  // namespace iniedit
