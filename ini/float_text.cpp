// std::from_chars and std::to_chars do the work: unlike strtod and printf they never
// consult the locale, and to_chars without a precision gives the shortest text
// that reads back exactly.
#include "ini/float_text.h"

#include <cassert>
#include <charconv>
#include <system_error>

#include "iniedit/convert_error.h"

namespace iniedit {

double TextToFloat(std::string_view text) {
  std::string_view number = text;
  // from_chars takes no "+"; after one, a second sign is not allowed.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (error != std::errc() || stop != end) throw EConvertError(text, "floating point value");
  return value;
}

std::string FloatToText(double value) {
  // Large enough for the longest shortest form, "-2.2250738585072014e-308".
  char buffer[32];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  assert(result.ec == std::errc());
  return std::string(buffer, result.ptr);
}

}  // namespace iniedit
