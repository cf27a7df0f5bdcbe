#include "lines/string_list.h"

void TStringList::CheckPosition(int32_t position, int32_t limit) {
  if (position < 0 || position >= limit) throw EStringListError(position);
}

std::string_view TStringList::LineAt(int32_t position) const {
  CheckPosition(position, LineCount());
  return Items[position].LineText;
}

int32_t TStringList::LineCount() const { return static_cast<int32_t>(Items.size()); }

TObject* TStringList::ObjectAt(int32_t position) const {
  CheckPosition(position, LineCount());
  return Items[position].AttachedObject;
}

void TStringList::ReplaceLineAt(int32_t position, std::string_view text) {
  CheckPosition(position, LineCount());
  BeforeChange();
  Items[position].LineText.assign(text);
  AfterChange();
}

int32_t TStringList::AppendLineWithObject(std::string_view text, TObject* object) {
  const int32_t position = LineCount();
  PlaceLine(position, text, object);
  return position;
}

void TStringList::RemoveAllLines() {
  if (Items.empty()) return;
  BeforeChange();
  std::vector<TStringItem>().swap(Items);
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

void TStringList::PlaceLine(int32_t position, std::string_view text, TObject* object) {
  BeforeChange();
  Items.insert(Items.begin() + position, TStringItem{std::string(text), object});
  AfterChange();
}
