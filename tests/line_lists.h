// Test support: a line list's lines as a vector, so that a test compares every line
// of a list in one check and a failure shows them all.
#pragma once

#include <string>
#include <vector>

#include "iniedit/strings.h"

namespace iniedit {

// Every line of list, in order.
inline std::vector<std::string> LinesOf(const TStrings& list) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < list.LineCount(); ++i) lines.emplace_back(list.LineAt(i));
  return lines;
}

// Appends each of lines to list, without objects.
inline void AppendLines(TStrings& list, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) list.AppendLine(line);
}

}  // namespace iniedit
