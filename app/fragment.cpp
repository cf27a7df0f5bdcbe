// A fragment is read line by line with the file's reading rules (ReadIniLine),
// not by a document: a document skips the lines before the first header, and
// those are the ones that a merge into a named section takes. Its lines are read
// twice, once to check them and once to merge them, from the one copy of its
// bytes: a 256 MB fragment of short lines held as a line list and a record per
// entry took 6.5 GB.
#include "app/fragment.h"

#include "app/command.h"
#include "ini/ini_line.h"
#include "iniedit/ini_file.h"
#include "iniedit/stream.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {

// Reads the lines of a fragment's text by the reading rules and calls header with
// each section's name, a header line's or, for entries before the first header,
// section's, and entry with each entry and the name of its section, in order. The
// first refusal, the walk's own or one that header or entry return, ends it and is
// returned.
template <typename THeader, typename TEntry>
std::optional<TRefusal> WalkFragment(std::string_view text, std::string_view section,
                                     THeader header, TEntry entry) {
  text.remove_prefix(ByteOrderMarkSize(text));
  std::optional<std::string_view> current;  // the section that takes the next entry
  TLineSplitter lines(text);
  std::string_view raw;
  while (lines.Next(raw)) {
    const TIniLine line = ReadIniLine(raw);
    switch (line.Kind) {
      case TIniLineKind::Skipped:  // blank or comment
        break;
      case TIniLineKind::Header:
        current = line.Text;
        if (auto refusal = header(*current)) return refusal;
        break;
      case TIniLineKind::Bare:  // a line that no set could write
        return UsageRefusal("Error: Line without \"=\" in the fragment: ", line.Text);
      case TIniLineKind::Entry:
        if (!current) {
          if (section.empty())
            return UsageRefusal("Error: Entry before the first section in the fragment");
          current = section;
          if (auto refusal = header(*current)) return refusal;
        }
        // A single set with an empty key removes the section: here it is an error.
        if (line.Key.empty()) return UsageRefusal("Error: Key name is empty");
        if (auto refusal = entry(*current, line.Key, line.Value)) return refusal;
        break;
    }
  }
  return std::nullopt;
}
}  // namespace

TFragment ReadFragment(TStream& input, std::string_view path, std::string_view section,
                       TIniDialect dialect) {
  TFragment fragment{ReadRestOfStream(input), std::string(section), std::nullopt};
  if (fragment.Text.find('\0') != std::string::npos) {
    fragment.Refusal = UsageRefusal("Error: The fragment holds a NUL byte");
    return fragment;
  }
  fragment.Refusal = WalkFragment(
      fragment.Text, section,
      [&](std::string_view name) { return CheckArguments(path, name, {}, {}, dialect); },
      [&](std::string_view name, std::string_view key, std::string_view value) {
        return CheckArguments(path, name, key, value, dialect);
      });
  return fragment;
}

void VisitFragment(const TFragment& fragment, const std::function<void(std::string_view)>& section,
                   const std::function<void(std::string_view, std::string_view, std::string_view)>& entry) {
  WalkFragment(
      fragment.Text, fragment.Section,
      [&](std::string_view name) -> std::optional<TRefusal> {
        section(name);
        return std::nullopt;
      },
      [&](std::string_view name, std::string_view key, std::string_view value) -> std::optional<TRefusal> {
        entry(name, key, value);
        return std::nullopt;
      });
}

void MergeFragment(const TFragment& fragment, TIniFile& document) {
  VisitFragment(
      fragment,
      [&](std::string_view name) {
        if (!document.HasSection(name)) document.AppendSection(name);
      },
      [&](std::string_view name, std::string_view key, std::string_view value) {
        document.PutValue(name, key, value);
      });
}

}  // namespace iniedit
