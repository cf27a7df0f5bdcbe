#include "ini/hashed_string_list.h"

int32_t THashedStringList::IndexOfLine(std::string_view text) {
  for (int32_t i = LineCount() - 1; i >= 0; --i) {
    if (LineAt(i) == text) return i;
  }
  return -1;
}

int32_t THashedStringList::IndexOfKey(std::string_view name) {
  for (int32_t i = LineCount() - 1; i >= 0; --i) {
    const std::string_view line = LineAt(i);
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && line.substr(0, equals) == name) return i;
  }
  return -1;
}
