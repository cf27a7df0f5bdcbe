// TSectionSpans: the bookkeeping of a document's sections, twelve bytes each, in
// one array. A file of a million sections costs twelve megabytes here and no
// allocation per section. The array grows by realloc, which moves a large block by
// remapping its pages rather than copying them, so that growing never needs the
// old and the new array at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace iniedit {

struct TSectionSpan {
  // A section read from a file: where its text ("[name]", then its stored lines,
  // each ended by a line feed) starts in the document's bytes, the length of its
  // name and of its text. A listed section has Listed for TextSize, and Start is
  // its place among the listed sections.
  static constexpr uint32_t Listed = UINT32_MAX;

  uint32_t Start = 0;
  uint32_t NameSize = 0;
  uint32_t TextSize = 0;

  bool IsListed() const { return TextSize == Listed; }
};

class TSectionSpans {
 public:
  TSectionSpans() = default;
  ~TSectionSpans();
  TSectionSpans(TSectionSpans&& other) noexcept;
  TSectionSpans& operator=(TSectionSpans&& other) noexcept;
  TSectionSpans(const TSectionSpans&) = delete;
  TSectionSpans& operator=(const TSectionSpans&) = delete;

  size_t Size() const { return Count; }
  TSectionSpan& operator[](size_t position) { return Items[position]; }
  const TSectionSpan& operator[](size_t position) const { return Items[position]; }
  TSectionSpan& Back() { return Items[Count - 1]; }

  // Throws std::bad_alloc, the array unchanged.
  void PushBack(const TSectionSpan& span);
  // Requires: position < Size().
  void Erase(size_t position);
  void Clear() { Count = 0; }

 private:
  TSectionSpan* Items = nullptr;  // from malloc
  size_t Count = 0;
  size_t Capacity = 0;
};

}  // namespace iniedit
