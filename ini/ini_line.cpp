#include "ini/ini_line.h"

#include <cstring>

#include "ini/trim.h"

namespace iniedit {

const TIniGrammar& IniGrammar() {
  static constexpr TIniGrammar grammar{';', '[', ']', '='};
  return grammar;
}

TIniLine TIniGrammar::Read(std::string_view line) const {
  TIniLine read;
  const std::string_view trimmed = Trim(line);
  // Blank, or a comment.
  if (trimmed.empty() || trimmed.front() == CommentMarker) return read;
  // A header. A lone opening byte is none: its last byte is that one.
  if (trimmed.size() >= 2 && trimmed.front() == HeaderOpen && trimmed.back() == HeaderClose) {
    read.Kind = TIniLineKind::Header;
    read.Text = Trim(trimmed.substr(1, trimmed.size() - 2));
    return read;
  }
  read.Text = trimmed;
  const size_t delimiter = trimmed.find(Delimiter);
  // A bare line.
  if (delimiter == std::string_view::npos) {
    read.Kind = TIniLineKind::Bare;
    return read;
  }
  // An entry. Its value is taken from the whole line, so that an empty value lies
  // at the line's end, after the blanks that follow the delimiter: where a value
  // written into it belongs.
  read.Kind = TIniLineKind::Entry;
  read.Key = TrimRight(trimmed.substr(0, delimiter));
  const size_t afterDelimiter = static_cast<size_t>(trimmed.data() - line.data()) + delimiter + 1;
  read.Value = TrimRight(TrimLeft(line.substr(afterDelimiter)));
  return read;
}

std::string TIniGrammar::Entry(std::string_view key, std::string_view value) const {
  std::string line;
  line.reserve(EntrySize(key, value));
  PutEntry(key, value, [&](std::string_view bytes) { line.append(bytes); });
  return line;
}

char* TIniGrammar::StoreAt(const TIniLine& read, char* destination) const {
  const auto put = [&](std::string_view bytes) {
    std::memmove(destination, bytes.data(), bytes.size());
    destination += bytes.size();
  };
  if (read.Kind == TIniLineKind::Entry) {
    PutEntry(read.Key, read.Value, put);
  } else {
    put(read.Text);
  }
  return destination;
}

}  // namespace iniedit
