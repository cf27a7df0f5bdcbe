// A text longer than the held bytes differs as soon as it passes their end; no
// held byte is asked for after the first difference.
#include "files/comparing_sink.h"

#include <algorithm>

namespace iniedit {

void TComparingSink::Flush(std::string_view bytes) {
  while (!Differs && !bytes.empty()) {
    const size_t part = std::min(bytes.size(), Capacity);
    if (static_cast<int64_t>(part) > Size - Compared) {
      Differs = true;
      return;
    }
    Differs = Held(part) != bytes.substr(0, part);
    Compared += static_cast<int64_t>(part);
    bytes.remove_prefix(part);
  }
}

}  // namespace iniedit
