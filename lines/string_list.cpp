/*
 * Keeps the lines in a vector and runs each change of them between BeforeChange and AfterChange.
 * Positions are checked and texts copied ahead of the first hook, so a refused call changes
 * nothing. Shared lines are views instead of copies, and the list holds their buffers until it is
 * emptied as a whole or destroyed.
 */
#include "iniedit/string_list.h"

#include <algorithm>

namespace iniedit {

void TStringList::ReplaceLineAt(int32_t position, std::string_view text) {
  CheckPosition(position, LineCount());
  ReplaceText(position, TLineText::Copy(text));
}

void TStringList::ReplaceText(int32_t position, TLineText text) {
  BeforeChange();
  Items[position].LineText = std::move(text);
  AfterChange();
}

int32_t TStringList::AppendLineWithObject(std::string_view text, TObject* object) {
  const int32_t position = LineCount();
  PlaceLine(position, text, object);
  return position;
}

void TStringList::RemoveAllLines() {
  if (Items.empty()) {
    // Lines removed one by one may have left their buffers behind.
    DropSharedBuffers();
    return;
  }
  BeforeChange();
  // Swapping with a fresh vector also gives back the capacity, which clear would keep. The lines
  // go before the buffers that shared ones point into.
  std::vector<TStringItem>().swap(Items);
  DropSharedBuffers();
  AfterChange();
}

void TStringList::RemoveLineAt(int32_t position) {
  CheckPosition(position, LineCount());
  BeforeChange();
  Items.erase(Items.begin() + position);
  AfterChange();
}

void TStringList::InsertLineAt(int32_t position, std::string_view text, TObject* object) {
  // The limit is one higher than for the other calls: inserting at LineCount appends.
  CheckPosition(position, LineCount() + 1);
  PlaceLine(position, text, object);
}

void TStringList::AppendSharedLines(std::span<const std::string_view> texts,
                                    const std::shared_ptr<const void>& owner) {
  if (texts.empty()) return;
  HoldSharedBuffer(owner);
  // Doubling keeps many small batches into one list linear; a first batch gets
  // exactly its size.
  const size_t needed = Items.size() + texts.size();
  // With 4 lines in a capacity of 4, a batch of 1 reserves max(5, 8) = 8; a first batch of 3
  // reserves max(3, 0) = 3. The loop below then never reallocates.
  if (needed > Items.capacity()) Items.reserve(std::max(needed, 2 * Items.capacity()));
  BeforeChange();
  for (const std::string_view text : texts) {
    Items.push_back(TStringItem{TLineText::View(text), nullptr});
  }
  AfterChange();
}

void TStringList::HoldSharedBuffer(const std::shared_ptr<const void>& owner) {
  // Each buffer is held once, however many batches point into it. The first one sits in its own
  // field, so a list with a single buffer needs no vector storage.
  if (SharedBuffer == owner || std::find(MoreSharedBuffers.begin(), MoreSharedBuffers.end(),
                                         owner) != MoreSharedBuffers.end()) {
    return;
  }
  if (SharedBuffer) {
    MoreSharedBuffers.push_back(owner);
  } else {
    SharedBuffer = owner;
  }
}

void TStringList::DropSharedBuffers() {
  SharedBuffer.reset();
  MoreSharedBuffers.clear();
}

void TStringList::PlaceLine(int32_t position, std::string_view text, TObject* object) {
  PlaceText(position, TLineText::Copy(text), object);
}

void TStringList::PlaceText(int32_t position, TLineText text, TObject* object) {
  BeforeChange();
  Items.insert(Items.begin() + position, TStringItem{std::move(text), object});
  AfterChange();
}

}  // namespace iniedit
