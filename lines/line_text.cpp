#include "iniedit/line_text.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>

#include "base/allocation_failure.h"

namespace iniedit {

TLineText TLineText::Copy(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > std::numeric_limits<uint32_t>::max()) FailAllocation();
  char* copy = new char[text.size()];
  std::copy(text.begin(), text.end(), copy);
  return {copy, static_cast<uint32_t>(text.size()), true};
}

TLineText TLineText::View(std::string_view text) {
  assert(text.size() <= std::numeric_limits<uint32_t>::max());
  return {text.data(), static_cast<uint32_t>(text.size()), false};
}

TLineText::~TLineText() {
  if (Owned) delete[] Start;
}

}  // namespace iniedit
