// A fragment is read line by line with the file's reading rules (ReadIniLine),
// not by a document: a document skips the lines before the first header, and
// those are the ones that a merge into a named section takes.
#include "app/fragment.h"

#include "app/command.h"
#include "ini/ini_line.h"
#include "iniedit/ini_file.h"
#include "iniedit/stream_errors.h"
#include "iniedit/string_list.h"

namespace iniedit {

namespace {
TRefusal Refused(std::string_view message, std::string_view subject = {}) {
  return TRefusal{message, UsageExitStatus, std::string(subject)};
}

// Adds line, as the reading rules read it, to fragment; returns its refusal, or
// none.
std::optional<TRefusal> AddLine(TFragment& fragment, const TIniLine& line, std::string_view path,
                                std::string_view section) {
  switch (line.Kind) {
    case TIniLineKind::Skipped:  // blank or comment
      return std::nullopt;
    case TIniLineKind::Header:
      fragment.Sections.push_back({std::string(line.Text), {}});
      return CheckArguments(path, line.Text, {}, {});
    case TIniLineKind::Bare:  // a line that no set could write
      return Refused("Error: Line without \"=\" in the fragment: ", line.Text);
    case TIniLineKind::Entry:
      break;
  }
  if (fragment.Sections.empty()) {
    if (section.empty()) return Refused("Error: Entry before the first section in the fragment");
    fragment.Sections.push_back({std::string(section), {}});
  }
  TFragmentSection& target = fragment.Sections.back();
  target.Entries.push_back({std::string(line.Key), std::string(line.Value)});
  // A single set with an empty key removes the section: here it is an error.
  if (line.Key.empty()) return Refused("Error: Key name is empty");
  return CheckArguments(path, target.Name, line.Key, line.Value);
}
}  // namespace

TFragment ReadFragment(TStream& input, std::string_view path, std::string_view section) {
  TFragment fragment;
  TStringList lines;
  try {
    lines.LoadLinesFromStream(input);
  } catch (const ENulByteError&) {
    fragment.Refusal = Refused("Error: The fragment holds a NUL byte");
    return fragment;
  }
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    std::string_view line = lines.LineAt(i);
    if (i == 0) line.remove_prefix(ByteOrderMarkSize(line));
    fragment.Refusal = AddLine(fragment, ReadIniLine(line), path, section);
    if (fragment.Refusal) break;
  }
  return fragment;
}

void MergeFragment(const TFragment& fragment, TIniFile& document) {
  for (const TFragmentSection& section : fragment.Sections) {
    if (!document.HasSection(section.Name)) document.AppendSection(section.Name);
    for (const TFragmentEntry& entry : section.Entries) {
      document.PutValue(section.Name, entry.Key, entry.Value);
    }
  }
}

}  // namespace iniedit
