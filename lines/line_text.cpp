/*
 * Makes line texts that either own a heap copy of their bytes or only point at bytes held
 * elsewhere, with a flag that tells the destructor whether there is anything to free.
 */
#include "iniedit/line_text.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>

#include "base/allocation_failure.h"

namespace iniedit {

TLineText TLineText::Allocate(size_t size) {
  if (size == 0) return {};
  // The size is stored in 32 bits, so a larger one is refused before the cast could cut it.
  if (size > std::numeric_limits<uint32_t>::max()) FailAllocation();
  return {new char[size], static_cast<uint32_t>(size), true};
}

TLineText TLineText::Copy(std::string_view text) {
  return Build(text.size(), [&](char* start) { std::copy(text.begin(), text.end(), start); });
}

TLineText TLineText::View(std::string_view text) {
  assert(text.size() <= std::numeric_limits<uint32_t>::max());
  return {text.data(), static_cast<uint32_t>(text.size()), false};
}

TLineText::~TLineText() {
  if (Owned) delete[] Start;
}

}  // namespace iniedit
