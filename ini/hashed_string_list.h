// THashedStringList: a line list that answers two lookups, by whole line and by
// key (the text before a line's first "="). Where several lines match, the one at
// the highest position is found. With MatchCase set, comparison is byte for byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "lines/string_list.h"

class THashedStringList : public TStringList {
 public:
  // The position of the last line whose whole text equals text, or -1.
  virtual int32_t IndexOfLine(std::string_view text);
  // The position of the last line whose key equals name, or -1. Lines without
  // "=" have no key; a name holding "=" never matches.
  virtual int32_t IndexOfKey(std::string_view name);
};
