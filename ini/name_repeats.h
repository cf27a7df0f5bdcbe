// Finding a name given twice, as a strict reader does that refuses a file for a
// repeated key in a section or a repeated section. A load asks about every line of
// the file, so each check is built to cost little per name, and nothing per name
// is allocated:
//   TKeyRepeats      the keys of the section being read: an open-addressing table
//                    that the next section empties by counting up a generation,
//                    not by clearing it, and that stays as large as the largest
//                    section needed.
//   TSectionRepeats  the names of every section: a 32-bit hash of each, recorded
//                    in order and looked at once, when asked for the first
//                    repeat (FirstRepeat); names are compared only where hashes
//                    are equal.
// Measured as whole edits of 100 MB files with --dialect=python (the dialect-100MB
// shape of bench/whole_process_bench.sh), against hashed sets of views
// (std::unordered_set) that did both before: in sections of ten "kN=v" lines,
// 0.55 s of CPU against 4.2 s (the -k edit: 0.43 to 0.54 s); in sections of ten
// 50-byte entries, 0.11 s against 0.32 s (-k: 0.09 to 0.12 s).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "files/byte_buffer.h"
#include "ini/ini_line.h"

namespace iniedit {

// FNV-1a, 32 bits: a hash of names.
constexpr uint32_t HashStart = 2166136261U;
constexpr uint32_t HashByte(uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 16777619U;
}

// The keys of one section at a time, compared as a grammar compares keys.
class TKeyRepeats {
 public:
  // Keys are views into text, which outlives the check.
  TKeyRepeats(const TIniGrammar& grammar, std::string_view text);
  // Forgets every key: the next section starts.
  void Clear() {
    ++Generation;
    Count = 0;
  }
  // Records key; false, recording nothing, when the section has a key of that
  // name already. Inline, as a load adds every key of a file.
  bool Add(std::string_view key) {
    if ((Count + 1) * 2 > Slots.size()) Grow();
    const uint32_t hash = HashOf(key);
    TSlot& slot = SlotOf(key, hash);
    if (slot.Generation == Generation) return false;
    slot = {Generation, hash, static_cast<uint32_t>(key.data() - Text.data()),
            static_cast<uint32_t>(key.size())};
    ++Count;
    return true;
  }

 private:
  struct TSlot {
    uint32_t Generation = 0;  // the slot is taken when it is the table's Generation
    uint32_t Hash = 0;
    uint32_t Offset = 0;  // of the key in the text
    uint32_t Size = 0;
  };
  // Keys that compare alike hash alike: where only ASCII case may differ, each
  // byte is hashed with its 0x20 bit set, which a letter has in lower case. Read
  // once, not a byte, the grammar's rules ran 3 % more instructions in the python
  // set of a 10 MB file of "kN=v" lines.
  uint32_t HashOf(std::string_view key) const {
    uint32_t hash = HashStart;
    if (Grammar.KeysDashIsUnderscore) {
      for (const char c : key) hash = HashByte(hash, Grammar.KeyByte(c));
      return hash;
    }
    const char fold = Grammar.KeysIgnoreCase ? 0x20 : 0;
    for (const char c : key) hash = HashByte(hash, static_cast<char>(c | fold));
    return hash;
  }
  // Where key, of hash hash, is in the table, or the free slot where it goes.
  TSlot& SlotOf(std::string_view key, uint32_t hash) {
    const size_t mask = Slots.size() - 1;
    // A multiply spreads the hash's bits over the table's.
    for (size_t at = (hash * 2654435769U) & mask;; at = (at + 1) & mask) {
      TSlot& slot = Slots[at];
      if (slot.Generation != Generation) return slot;
      if (slot.Hash == hash && Grammar.SameKey(Text.substr(slot.Offset, slot.Size), key)) {
        return slot;
      }
    }
  }
  // Doubles the table, moving the current section's keys.
  void Grow();

  const TIniGrammar& Grammar;
  std::string_view Text;
  std::vector<TSlot> Slots;
  uint32_t Generation = 1;
  uint32_t Count = 0;  // of keys in the current section
};

// The names of a file's sections, compared byte for byte.
class TSectionRepeats {
 public:
  // Room for most names, taken up only as names are added: the hashes are held
  // in a buffer mapped at once, never grown, and in huge pages where large
  // (files/byte_buffer.h). Grown by doubling, they took 4,000 page faults of 4
  // KiB in a file of 1.7 million sections, which cost more than the scan's
  // checks of them. Throws std::bad_alloc.
  explicit TSectionRepeats(size_t most);
  // Records the name of the next section. Requires: fewer than most were added.
  void Add(std::string_view name);
  // The position, in the order added, of the first section whose name an earlier
  // one has, or -1; nameAt gives the name added at a position. Throws
  // std::bad_alloc.
  int64_t FirstRepeat(const std::function<std::string_view(uint32_t)>& nameAt) const;

 private:
  // The hash of each name, in order: Count of them.
  std::span<const uint32_t> Hashes() const {
    return {reinterpret_cast<const uint32_t*>(Storage.Data()), Count};
  }

  TByteBuffer Storage;
  size_t Count = 0;
};

}  // namespace iniedit
