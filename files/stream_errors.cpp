#include "iniedit/stream_errors.h"

#include <cstring>

namespace iniedit {

TReason TReason::Locked(std::optional<pid_t> holder) {
  std::string words = "Locked by another process";
  if (holder) words.append(" (pid ").append(std::to_string(*holder)).append(")");
  return TReason(0, std::move(words));
}

std::string_view TReason::Text() const {
  if (Error == 0) return Words;
  // The English text whatever the locale, so that what users and scripts read does
  // not depend on the locale files installed.
  const char* const text = strerrordesc_np(Error);
  return text != nullptr ? text : "Unknown error";
}

}  // namespace iniedit
