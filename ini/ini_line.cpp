#include "ini/ini_line.h"

#include <cstring>

#include "ini/trim.h"

namespace iniedit {

TIniLine ReadIniLine(std::string_view line) {
  TIniLine read;
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == ';') return read;
  // A lone "[" is no header: its last byte is that "[".
  if (trimmed.front() == '[' && trimmed.back() == ']') {
    read.Kind = TIniLineKind::Header;
    read.Text = Trim(trimmed.substr(1, trimmed.size() - 2));
    return read;
  }
  read.Text = trimmed;
  const size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) {
    read.Kind = TIniLineKind::Bare;
    return read;
  }
  read.Kind = TIniLineKind::Entry;
  read.Key = TrimRight(trimmed.substr(0, equals));
  // Taken from the whole line, so that an empty value lies at the line's end, after
  // the blanks that follow the "=": where a value written into it belongs.
  const size_t afterEquals = static_cast<size_t>(trimmed.data() - line.data()) + equals + 1;
  read.Value = TrimRight(TrimLeft(line.substr(afterEquals)));
  return read;
}

char* TIniLine::StoreAt(char* destination) const {
  const auto put = [&](std::string_view bytes) {
    std::memmove(destination, bytes.data(), bytes.size());
    destination += bytes.size();
  };
  if (Kind == TIniLineKind::Entry) {
    put(Key);
    *destination++ = '=';
    put(Value);
  } else {
    put(Text);
  }
  return destination;
}

}  // namespace iniedit
