// TStringHash: a table of a fixed number of slots, each heading a chain of
// THashItem records, that maps byte strings to line positions. A key lives in slot
// HashText(key) mod the slot count; AddKey links each new item in at the head of its
// chain and LookUpKey returns the first equal key from the head, so of equal keys
// the one added last is found.
//
// Calling sequence: create with a slot count; AddKey any number of times, with
// LookUpKey in between as wanted; RemoveAllKeys to start over; release.
//
// Ownership: the table owns its items and their copies of the keys; it never refers
// to the texts it was filled from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "iniedit/object.h"

namespace iniedit {

// One element of a chain. The key's bytes follow the record in the same allocation,
// so an item costs its key plus 16 bytes and no allocation of its own: a table over
// a large list holds one item per line.
struct THashItem {
  THashItem* NextItem;  // the next element of the same chain, or none
  int32_t LineNumber;   // the position of the line the key was taken from
  uint32_t KeyLength;

  // The indexed text, the table's own copy; valid while the item lives.
  std::string_view KeyText() const {
    return {reinterpret_cast<const char*>(this) + sizeof(THashItem), KeyLength};
  }
};

class TStringHash : public TObject {
 public:
  // An empty table: slotCount slots, every chain empty.
  // Requires: slotCount > 0.
  explicit TStringHash(int32_t slotCount);
  // Releases every item (RemoveAllKeys).
  ~TStringHash() override;

  // The hash of text: starting from 0, for each byte (0-255) the value is rotated
  // left by 2 bits within 32 bits and XORed with the byte. No length term, no
  // final mixing, no seed: "abc" hashes to 0x7FB, the empty text to 0.
  virtual uint32_t HashText(std::string_view text) const;

  // Adds an item for key and lineNumber at the head of the key's chain, even when an
  // equal key is present. A failed allocation leaves the table as it was.
  void AddKey(std::string_view key, int32_t lineNumber);
  // The line number of the most recently added item whose key equals key exactly
  // (same length, same bytes), or -1.
  int32_t LookUpKey(std::string_view key) const;
  // Releases every item; the slot count stays and every chain is empty.
  void RemoveAllKeys();

  // The chain heads, one per slot; none for an empty chain.
  std::span<THashItem* const> Slots() const { return SlotHeads; }

 private:
  // The slot of key: HashText(key) mod the slot count, both unsigned 32-bit.
  size_t SlotOf(std::string_view key) const;
  // Storage for an item with a key of keyLength bytes, from the current block or
  // from a new one.
  void* AllocateItem(size_t keyLength);

  std::vector<THashItem*> SlotHeads;
  // Items are carved out of blocks that grow from small to a fixed cap, so that a
  // small table stays small and a large one costs few allocations.
  std::vector<std::unique_ptr<std::byte[]>> Blocks;
  std::byte* FreeStart = nullptr;  // the unused rest of the newest block
  size_t FreeBytes = 0;
  size_t NextBlockBytes;
};

}  // namespace iniedit
