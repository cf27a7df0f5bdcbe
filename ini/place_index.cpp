// Open addressing with linear probing: a name goes to the first free slot from
// its hash on, and a lookup stops at the first free slot. Nothing is ever taken
// out, so no slot needs a mark for a removed name.
#include "ini/place_index.h"

#include "ini/ini_line.h"

namespace iniedit {

void TPlaceIndex::Reserve(size_t count) {
  size_t size = 16;
  while (3 * size < 4 * count) size *= 2;
  if (size <= Slots.size()) return;
  // Every recorded name is placed anew by its hash.
  std::vector<TSlot> grown(size, TSlot{NoPlace, 0});
  const size_t mask = grown.size() - 1;
  for (const TSlot& slot : Slots) {
    if (slot.Place == NoPlace) continue;
    size_t at = slot.Hash & mask;
    while (grown[at].Place != NoPlace) at = (at + 1) & mask;
    grown[at] = slot;
  }
  Slots.swap(grown);
}

}  // namespace iniedit
