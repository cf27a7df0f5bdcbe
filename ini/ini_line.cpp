#include "ini/ini_line.h"

#include <cstring>

#include "ini/trim.h"

namespace iniedit {

TIniLine ReadIniLine(std::string_view line) {
  TIniLine read;
  line = Trim(line);
  if (line.empty() || line.front() == ';') return read;
  // A lone "[" is no header: its last byte is that "[".
  if (line.front() == '[' && line.back() == ']') {
    read.Kind = TIniLineKind::Header;
    read.Text = Trim(line.substr(1, line.size() - 2));
    return read;
  }
  read.Text = line;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    read.Kind = TIniLineKind::Bare;
    return read;
  }
  // The line is trimmed already, so only the blanks next to the "=" can go.
  read.Kind = TIniLineKind::Entry;
  read.Key = TrimRight(line.substr(0, equals));
  read.Value = TrimLeft(line.substr(equals + 1));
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
