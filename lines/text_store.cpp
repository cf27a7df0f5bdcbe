/*
 * Hands out views of texts that stay put for the store's lifetime. Keep returns a view that
 * already lies in the adopted bytes as it is and passes the rest to Copy, which lays pieces end to
 * end in the newest block. FreeStart and FreeBytes move together, so the next text starts where
 * the last one ended.
 */
#include "lines/text_store.h"

#include <algorithm>
#include <functional>

namespace iniedit {

namespace {
constexpr size_t FirstBlockBytes = 4 * 1024;
constexpr size_t MaxBlockBytes = 1024 * 1024;
}  // namespace

TTextStore::TTextStore(std::shared_ptr<const std::string> bytes)
    : AdoptedBytes(std::move(bytes)), NextBlockBytes(FirstBlockBytes) {}

std::string_view TTextStore::Adopted() const {
  return AdoptedBytes ? std::string_view(*AdoptedBytes) : std::string_view();
}

std::string_view TTextStore::Keep(std::string_view text) {
  const std::string_view adopted = Adopted();
  // Pointers into different objects are ordered by std::less alone.
  const std::less_equal<const char*> notAfter;
  if (!text.empty() && notAfter(adopted.data(), text.data()) &&
      notAfter(text.data() + text.size(), adopted.data() + adopted.size())) {
    return text;
  }
  return Copy({text});
}

std::string_view TTextStore::Copy(std::initializer_list<std::string_view> pieces) {
  size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size > FreeBytes) {
    // With NextBlockBytes at 4096, a text of 5000 bytes gets a block of 5000, and 8192 is planned
    // next.
    const size_t blockBytes = std::max(NextBlockBytes, size);
    Blocks.push_back(std::make_unique_for_overwrite<char[]>(blockBytes));
    FreeStart = Blocks.back().get();
    FreeBytes = blockBytes;
    NextBlockBytes = std::min(NextBlockBytes * 2, MaxBlockBytes);
  }
  char* const start = FreeStart;
  for (const std::string_view piece : pieces)
    FreeStart = std::copy(piece.begin(), piece.end(), FreeStart);
  FreeBytes -= size;
  return {start, size};
}

}  // namespace iniedit
