// EConvertError: a text that does not read as the value asked for, or a value that
// has no text of the form asked for. The typed accessors of the INI document turn
// it into their default where they promise one.
#pragma once

#include <string>
#include <string_view>

#include "iniedit/exception.h"

namespace iniedit {

class EConvertError : public Exception {
 public:
  // "'text' is not a valid kind", kind naming the form ("integer value", "date",
  // ...); text is shown byte for byte.
  EConvertError(std::string_view text, std::string_view kind)
      : Exception(std::string("'").append(text).append("' is not a valid ").append(kind)) {}
  INIEDIT_FAILURE_CLASS_NAME(EConvertError)
};

}  // namespace iniedit
