// The glib dialect: files as GLib's GKeyFile reads them (desktop entries,
// NetworkManager.conf, lightdm.conf, gdm's custom.conf, udisks2.conf, bluez's
// main.conf, PackageKit.conf). A line is stripped of whitespace at its start
// only, then
//   empty                      blank
//   first byte "#"             a comment (";" starts nothing: "; x=1" is a key)
//   "[" name "]" blanks        a group header: name runs to the first "]",
//                              untrimmed; only blanks may follow
//   key "=" value              an entry, split at the first "="; the key loses its
//                              trailing whitespace, the value its leading
//                              whitespace but not its trailing
// A group name must be neither empty nor hold "[", "]" or a control character; a
// key must be neither empty nor start or end with a space, nor hold "[" or "]"
// but in a locale suffix ("Name[de]"). Any other line, or an entry before the
// first header, makes the reader refuse the whole file. No line continues
// another. Names compare exactly. A group given again goes on where it left
// off; of a key given more than once the last counts.
//
// A translation, a key with a locale suffix, is left out when the file is read
// unless its locale is one of the languages of the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES or LANG, and "C"): edits reach it, but lookups and key lists do
// not see it, as GLib's do not.
//
// A value reads with its escapes decoded: "\s" a space, "\n", "\t", "\r" and
// "\\"; the reader refuses to give one with another escape, a backslash at its
// end or bytes that are not UTF-8 text. One is written with those escapes
// wherever the reader would not give back the byte itself (a leading space, a
// line break, a tab, a backslash); a value that is not UTF-8 text, or that
// starts with whitespace that has no escape, is refused.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ini/ini_line.h"
#include "ini/strip.h"

namespace iniedit {

namespace {
// g_ascii_isspace.
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view StripLeft(std::string_view text) { return StripLeftOf<IsSpace>(text); }

std::string_view StripRight(std::string_view text) { return StripRightOf<IsSpace>(text); }

constexpr bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

bool IsGroupName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (c == '[' || c == ']' || IsControl(c)) return false;
  }
  return true;
}

constexpr bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsKeyName(std::string_view key) {
  const size_t open = key.find_first_of("[]");
  const std::string_view base = key.substr(0, open);
  if (base.empty() || base.front() == ' ' || base.back() == ' ') return false;
  if (open == key.npos) return true;
  // A locale suffix: "[" letters, digits, "-", "_", "." or "@" "]", at the end.
  if (key[open] != '[' || key.back() != ']') return false;
  for (const char c : key.substr(open + 1, key.size() - open - 2)) {
    if (!(IsAsciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == '@' ||
          static_cast<unsigned char>(c) >= 128)) {
      return false;
    }
  }
  return true;
}

TIniLine ReadLine(const TIniGrammar&, std::string_view line) {
  TIniLine read;
  const std::string_view stripped = StripLeft(line);
  // Blank, or a comment.
  if (stripped.empty() || stripped.front() == '#') return read;
  read.Kind = TIniLineKind::Bare;
  read.Text = stripped;
  // A group header: nothing but blanks after the first "]".
  if (stripped.front() == '[') {
    const size_t close = stripped.find(']');
    if (close != stripped.npos && stripped.find_first_not_of(" \t", close + 1) == stripped.npos) {
      if (!IsGroupName(stripped.substr(1, close - 1))) return read;
      read.Kind = TIniLineKind::Header;
      read.Text = stripped.substr(1, close - 1);
      return read;
    }
  }
  // An entry; anything else, the reader refuses.
  const size_t equals = stripped.find('=');
  if (equals == stripped.npos) return read;
  const std::string_view key = StripRight(stripped.substr(0, equals));
  if (!IsKeyName(key)) return read;
  read.Kind = TIniLineKind::Entry;
  read.Key = key;
  read.Value = StripLeft(stripped.substr(equals + 1));
  return read;
}

std::string JoinValue(const TIniGrammar& grammar, std::string_view entryText) {
  const std::string_view written = grammar.Read(entryText).Value;
  std::string value;
  value.reserve(written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    const char next = i + 1 < written.size() ? written[i + 1] : '\0';
    const char decoded = next == 's'    ? ' '
                         : next == 'n'  ? '\n'
                         : next == 't'  ? '\t'
                         : next == 'r'  ? '\r'
                         : next == '\\' ? '\\'
                                        : '\0';
    // Another escape makes the reader refuse the value (Unreadable); such an
    // entry's value stands as written where entries are listed with theirs.
    if (c == '\\' && decoded != '\0') {
      value.push_back(decoded);
      ++i;
    } else {
      value.push_back(c);
    }
  }
  return value;
}

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t size = byte < 0x80           ? 1
                        : (byte >> 5) == 0x6  ? 2
                        : (byte >> 4) == 0xE  ? 3
                        : (byte >> 3) == 0x1E ? 4
                                              : 0;
    if (size == 0 || i + size > text.size() || (size == 2 && byte < 0xC2)) return false;
    for (size_t k = 1; k < size; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    const auto second = size > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((byte == 0xE0 && second < 0xA0) || (byte == 0xED && second >= 0xA0) ||
        (byte == 0xF0 && second < 0x90) || (byte == 0xF4 && second >= 0x90) || byte > 0xF4) {
      return false;
    }
    i += size;
  }
  return true;
}

// Why GLib's g_key_file_get_string refuses the value of the entry entryText:
// its text is checked as UTF-8 first, then its escapes.
std::string_view Unreadable(std::string_view entryText) {
  const std::string_view written = GrammarOf(TIniDialect::Glib).Read(entryText).Value;
  if (!IsUtf8(written)) return "a value that is not UTF-8 text";
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') continue;
    if (++i == written.size()) return "a backslash at the end of the value";
    if (std::string_view("sntr\\").find(written[i]) == std::string_view::npos) {
      return "an escape that GLib does not know in the value";
    }
  }
  return {};
}

// Every variant of locale, a name such as "de_DE.UTF-8@euro", that leaves out
// some of its territory, codeset and modifier, appended to names.
void AppendVariants(std::string_view locale, std::vector<std::string>& names) {
  const size_t territory = locale.find('_');
  const size_t codeset = locale.find('.', territory == locale.npos ? 0 : territory);
  const size_t modifier = locale.find('@', codeset != locale.npos     ? codeset
                                           : territory == locale.npos ? 0
                                                                      : territory);
  const size_t ends[] = {codeset, modifier, locale.size()};
  // The parts in order, each up to the start of the next one present.
  const auto part = [&](size_t start, int after) {
    if (start == locale.npos) return std::string_view();
    size_t end = locale.size();
    for (int k = after; k < 3; ++k) {
      if (ends[k] != locale.npos) {
        end = ends[k];
        break;
      }
    }
    return locale.substr(start, end - start);
  };
  const std::string_view parts[] = {part(territory, 0), part(codeset, 1), part(modifier, 2)};
  const size_t language = std::min({territory, codeset, modifier, locale.size()});
  for (unsigned mask = 0; mask < 8; ++mask) {
    std::string name(locale.substr(0, language));
    bool present = true;
    for (unsigned k = 0; k < 3; ++k) {
      if ((mask & (1U << k)) == 0) continue;
      present = present && !parts[k].empty();
      name.append(parts[k]);
    }
    if (present) names.push_back(std::move(name));
  }
}

// The locales whose translations GLib keeps, as g_get_language_names gives
// them: the ":"-separated names of the first of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG that is set and not empty ("C" where none is), each with its
// variants, then "C", taken from the environment once, when first needed, as
// GLib takes them. Names that /usr/share/locale/locale.alias would turn into
// others are taken as they stand.
const std::vector<std::string>& LanguageNames() {
  static const std::vector<std::string> names = [] {
    std::string_view chosen = "C";
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        chosen = value;
        break;
      }
    }
    std::vector<std::string> all;
    for (size_t start = 0; start <= chosen.size();) {
      const size_t end = std::min(chosen.find(':', start), chosen.size());
      AppendVariants(chosen.substr(start, end - start), all);
      start = end + 1;
    }
    all.emplace_back("C");
    return all;
  }();
  return names;
}

// Whether GLib leaves out key when it loads the file: a translation ("Name[de]",
// the locale between the last "[" and the end) into a locale of none of the
// languages of its environment, compared without ASCII case. "Name[]" is no
// translation.
bool LeftOut(std::string_view key) {
  const size_t open = key.rfind('[');
  if (open == key.npos || key.size() - open <= 2) return false;
  const std::string_view locale = key.substr(open + 1, key.size() - open - 2);
  for (const std::string& name : LanguageNames()) {
    if (SameIgnoringCase(name, locale)) return false;
  }
  return true;
}

std::string_view WriteValue(std::string_view value, std::string& written) {
  if (!IsUtf8(value)) return "a value must be UTF-8 text";
  if (!value.empty() && (value.front() == '\v' || value.front() == '\f')) {
    return "a value cannot start with a vertical tab or form feed";
  }
  written.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    switch (value[i]) {
      case ' ':
        written.append(i == 0 ? "\\s" : " ");
        break;
      case '\n':
        written.append("\\n");
        break;
      case '\t':
        written.append("\\t");
        break;
      case '\r':
        written.append("\\r");
        break;
      case '\\':
        written.append("\\\\");
        break;
      default:
        written.push_back(value[i]);
    }
  }
  return {};
}
}  // namespace

const TIniGrammar& GlibGrammar() {
  static constexpr TIniGrammar grammar{
      .CommentMarker = '#',
      .HeaderOpen = '[',
      .HeaderClose = ']',
      .Delimiter = '=',
      .ReadLine = ReadLine,
      .JoinValue = JoinValue,
      .WriteValue = WriteValue,
      .RepeatedSections = TRepeatedSections::Merged,
      .RepeatedKeys = true,
      .RepeatedKeysListed = TRepeatedKeyListing::EachWithCountedValue,
      .Faithful = true,
      .NewEntrySeparator = "=",
      .DefaultSection = {},
      .RefusesStrayLines = true,
      .LeftOut = LeftOut,
      .Unreadable = Unreadable,
  };
  return grammar;
}

}  // namespace iniedit
