#include "app/shell_text.h"

namespace iniedit {

namespace {
// Classified by hand rather than with <cctype>, whose answers depend on the locale.
bool IsLetterOrUnderscore(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_';
}

bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
}  // namespace

bool IsShellName(std::string_view text) {
  if (text.empty() || !IsLetterOrUnderscore(text.front())) return false;
  for (const char byte : text) {
    if (!IsLetterOrUnderscore(byte) && !IsDigit(byte)) return false;
  }
  return true;
}

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char byte : text) {
    if (byte == '\'') {
      quoted.append("'\\''");
    } else {
      quoted.push_back(byte);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

}  // namespace iniedit
