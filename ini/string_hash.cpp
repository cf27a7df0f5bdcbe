// A chain's items are never freed one by one: the table only ever adds items or
// drops them all. So items live in blocks owned by the table, each item followed by
// its key's bytes, and RemoveAllKeys releases the blocks. THashItem is a plain
// record with nothing to destroy, which is what makes dropping the blocks enough.
#include "iniedit/string_hash.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>

namespace iniedit {

namespace {
constexpr size_t FirstBlockBytes = 512;
constexpr size_t MaxBlockBytes = 64 * 1024;

// The bytes an item with a key of keyLength bytes takes, padded so that the next
// item is aligned.
constexpr size_t ItemBytes(size_t keyLength) {
  constexpr size_t align = alignof(THashItem);
  return (sizeof(THashItem) + keyLength + align - 1) / align * align;
}
}  // namespace

TStringHash::TStringHash(int32_t slotCount)
    : SlotHeads(static_cast<size_t>(slotCount), nullptr), NextBlockBytes(FirstBlockBytes) {
  assert(slotCount > 0);
}

TStringHash::~TStringHash() = default;

uint32_t TStringHash::HashText(std::string_view text) const {
  uint32_t hash = 0;
  for (const char c : text) hash = std::rotl(hash, 2) ^ static_cast<unsigned char>(c);
  return hash;
}

size_t TStringHash::SlotOf(std::string_view key) const {
  return HashText(key) % static_cast<uint32_t>(SlotHeads.size());
}

void* TStringHash::AllocateItem(size_t keyLength) {
  const size_t bytes = ItemBytes(keyLength);
  if (bytes > FreeBytes) {
    // A key longer than a whole block gets a block of its own size.
    const size_t blockBytes = std::max(NextBlockBytes, bytes);
    Blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockBytes));
    FreeStart = Blocks.back().get();
    FreeBytes = blockBytes;
    NextBlockBytes = std::min(NextBlockBytes * 2, MaxBlockBytes);
  }
  void* item = FreeStart;
  FreeStart += bytes;
  FreeBytes -= bytes;
  return item;
}

void TStringHash::AddKey(std::string_view key, int32_t lineNumber) {
  assert(key.size() <= UINT32_MAX);
  THashItem*& head = SlotHeads[SlotOf(key)];
  void* storage = AllocateItem(key.size());
  auto* item = new (storage) THashItem{head, lineNumber, static_cast<uint32_t>(key.size())};
  // An empty view may carry a null pointer, which memcpy must not be given.
  if (!key.empty()) {
    std::memcpy(static_cast<std::byte*>(storage) + sizeof(THashItem), key.data(), key.size());
  }
  head = item;
}

int32_t TStringHash::LookUpKey(std::string_view key) const {
  for (const THashItem* item = SlotHeads[SlotOf(key)]; item != nullptr; item = item->NextItem) {
    if (item->KeyText() == key) return item->LineNumber;
  }
  return -1;
}

void TStringHash::RemoveAllKeys() {
  std::fill(SlotHeads.begin(), SlotHeads.end(), nullptr);
  Blocks.clear();
  FreeStart = nullptr;
  FreeBytes = 0;
  NextBlockBytes = FirstBlockBytes;
}

}  // namespace iniedit
