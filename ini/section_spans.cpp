/*
 * Holds the spans in a single malloc block that grows on demand and changes owner on a move,
 * leaving the source empty but usable.
 */
#include "ini/section_spans.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace iniedit {

// Spans are moved by realloc and memmove, which only plain bytes allow.
static_assert(std::is_trivially_copyable_v<TSectionSpan>);

TSectionSpans::~TSectionSpans() { std::free(Items); }

TSectionSpans::TSectionSpans(TSectionSpans&& other) noexcept
    : Items(std::exchange(other.Items, nullptr)),
      Count(std::exchange(other.Count, 0)),
      Capacity(std::exchange(other.Capacity, 0)) {}

TSectionSpans& TSectionSpans::operator=(TSectionSpans&& other) noexcept {
  // Without this test, a self-move would free the block and go on pointing at it.
  if (this != &other) {
    std::free(Items);
    Items = std::exchange(other.Items, nullptr);
    Count = std::exchange(other.Count, 0);
    Capacity = std::exchange(other.Capacity, 0);
  }
  return *this;
}

void TSectionSpans::PushBack(const TSectionSpan& span) {
  if (Count == Capacity) {
    const size_t capacity = Capacity < 64 ? 64 : Capacity * 2;
    // A failed realloc leaves the old block allocated, so Items is replaced only after the check.
    void* grown = std::realloc(Items, capacity * sizeof(TSectionSpan));
    if (grown == nullptr) throw std::bad_alloc();
    Items = static_cast<TSectionSpan*>(grown);
    Capacity = capacity;
  }
  Items[Count++] = span;
}

void TSectionSpans::Erase(size_t position) {
  // Erasing position 1 of 4 moves 4 - 1 - 1 = 2 spans down; erasing the last moves none.
  std::memmove(Items + position, Items + position + 1,
               (Count - position - 1) * sizeof(TSectionSpan));
  --Count;
}

}  // namespace iniedit
