#include "lines/string_list.h"

#include <algorithm>

void TStringList::CheckPosition(int32_t position, int32_t limit) {
  if (position < 0 || position >= limit) throw EStringListError(position);
}

std::string_view TStringList::LineAt(int32_t position) const {
  CheckPosition(position, LineCount());
  return Items[position].LineText.Text();
}

int32_t TStringList::LineCount() const { return static_cast<int32_t>(Items.size()); }

TObject* TStringList::ObjectAt(int32_t position) const {
  CheckPosition(position, LineCount());
  return Items[position].AttachedObject;
}

void TStringList::ReplaceLineAt(int32_t position, std::string_view text) {
  CheckPosition(position, LineCount());
  TLineText copy = TLineText::Copy(text);
  BeforeChange();
  Items[position].LineText = std::move(copy);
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
    SharedBuffers.clear();
    return;
  }
  BeforeChange();
  std::vector<TStringItem>().swap(Items);
  SharedBuffers.clear();
  AfterChange();
}

void TStringList::RemoveLineAt(int32_t position) {
  CheckPosition(position, LineCount());
  BeforeChange();
  Items.erase(Items.begin() + position);
  AfterChange();
}

void TStringList::InsertLineAt(int32_t position, std::string_view text, TObject* object) {
  CheckPosition(position, LineCount() + 1);
  PlaceLine(position, text, object);
}

int32_t TStringList::AppendSharedLine(std::string_view text,
                                      const std::shared_ptr<const void>& owner, TObject* object) {
  if (std::find(SharedBuffers.rbegin(), SharedBuffers.rend(), owner) == SharedBuffers.rend()) {
    SharedBuffers.push_back(owner);
  }
  const int32_t position = LineCount();
  PlaceItem(position, TStringItem{TLineText::View(text), object});
  return position;
}

void TStringList::PlaceLine(int32_t position, std::string_view text, TObject* object) {
  PlaceItem(position, TStringItem{TLineText::Copy(text), object});
}

void TStringList::PlaceItem(int32_t position, TStringItem item) {
  BeforeChange();
  Items.insert(Items.begin() + position, std::move(item));
  AfterChange();
}
