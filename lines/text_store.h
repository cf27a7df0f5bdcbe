// TTextStore: immutable texts for line lists to share (TStringList::
// AppendSharedLine): a buffer adopted whole, such as the bytes of a loaded file,
// and texts copied in afterwards. Copies are carved out of blocks that are never
// moved or freed before the store, so no stored text moves or changes while the
// store lives, and a list co-owns the store rather than each text.
//
// Calling sequence: make_shared a store over the adopted bytes; Copy texts into it
// as needed while filling lists; the lists keep it alive.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace iniedit {

class TTextStore {
 public:
  // Adopts bytes, which may be none.
  explicit TTextStore(std::shared_ptr<const std::string> bytes);
  TTextStore(const TTextStore&) = delete;
  TTextStore& operator=(const TTextStore&) = delete;

  // The adopted bytes; empty when there are none.
  std::string_view Adopted() const;
  // text itself when it lies within the adopted bytes, otherwise a copy of it
  // stored as by Copy. Throws std::bad_alloc.
  std::string_view Keep(std::string_view text);
  // Stores the pieces one after the other as one text and returns it. Throws
  // std::bad_alloc; the texts stored before stay.
  std::string_view Copy(std::initializer_list<std::string_view> pieces);

 private:
  std::shared_ptr<const std::string> AdoptedBytes;
  // Blocks grow from small to a fixed cap, so that a few copies cost little and
  // many cost few allocations; a text longer than that gets a block of its own.
  std::vector<std::unique_ptr<char[]>> Blocks;
  char* FreeStart = nullptr;  // the unused rest of the newest block
  size_t FreeBytes = 0;
  size_t NextBlockBytes;
};

}  // namespace iniedit
