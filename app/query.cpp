#include "app/query.h"

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/command_steps.h"
#include "app/run_frame.h"
#include "app/shell_text.h"
#include "files/file_functions.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/memory_stream.h"

namespace iniedit {

namespace {
// Ends the query for what is missing: with its message, or by printing the
// default value.
[[noreturn]] void Missing(TMissing what, std::string_view name,
                          const std::optional<std::string>& defaultValue) {
  if (!defaultValue) ReportMissing(ErrorChannel, what, name);
  EmitLine(*defaultValue);
  EndProcess();
}

// Ends the query for a value that the reader refuses to give: no guess at it.
[[noreturn]] void Unreadable(const EUnreadableValue& unreadable) {
  EmitMessage(ErrorChannel, "Error: Value is refused by the reader: ", MissingExitStatus,
              unreadable.Reason);
}

// Each name once, at its first appearance: a name that repeats stands for the last
// of its kind, which is the one a query of that name reads.
template <typename TName>
std::vector<std::string_view> DistinctNames(const TStrings& lines, TName nameOf) {
  std::vector<std::string_view> names;
  std::unordered_set<std::string_view> seen;
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    const std::optional<std::string_view> name = nameOf(lines.LineAt(i));
    if (name && seen.insert(*name).second) names.push_back(*name);
  }
  return names;
}

// The value of the entry of key at position: everything after its "=", as
// GetValue reads it.
std::string_view ValueAt(const TStrings& lines, int32_t position, std::string_view key) {
  return lines.LineAt(position).substr(key.size() + 1);
}

// A list of the document's names, compared exactly, as the document compares them.
class TNameList : public THashedStringList {
 public:
  TNameList() { SetMatchCase(true); }
};

// Prints every entry of lines, the lines of section, as "[section] key = value",
// keys as the document's reader lists them.
void EmitEntries(const TIniFile& document, std::string_view section, const TStrings& lines) {
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    const std::string line = document.ReaderLine(lines.LineAt(i));
    const std::optional<std::string_view> key = KeyOfLine(line);
    if (!key) continue;
    EmitLine(std::string("[").append(section).append("] ").append(*key).append(" = ").append(
        std::string_view(line).substr(key->size() + 1)));
  }
}

// Prints the section named section, of lines, keys as the document's reader
// lists them, then an empty line: in the Ini dialect as the normal form writes
// it; in another, as that dialect writes a new section of these entries, which
// its reader, and a --merge in it, read back as these entries (GLib's line
// break escaped, python's continuation lines indented, git's section.sub as
// [section "sub"]). Lines of no section, which a reader reads before the first
// header, go without a header, as they are.
void EmitSection(const TIniFile& document, std::optional<std::string_view> section,
                 const TStrings& lines, TIniDialect dialect) {
  if (dialect == TIniDialect::Ini || !section) {
    if (section) EmitLine(std::string("[").append(*section).append("]"));
    for (int32_t i = 0; i < lines.LineCount(); ++i) EmitLine(document.ReaderLine(lines.LineAt(i)));
    EmitLine("");
    return;
  }
  TMemIniFile written(std::string(), TIniAccess::Read, TIniLayout::Keep, dialect);
  THashedStringList& entries = *written.AppendSection(*section);
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    entries.AppendLine(document.ReaderLine(lines.LineAt(i)));
  }
  TMemoryStream text;
  try {
    written.WriteToStream(text);
  } catch (const EUnwritableValue& unwritable) {
    EmitMessage(ErrorChannel, "Error: ", MissingExitStatus, unwritable.what());
  }
  std::string_view shown(text.Bytes().data(), text.Bytes().size());
  while (shown.ends_with('\n')) shown.remove_suffix(1);
  EmitLine(shown);
  EmitLine("");
}

// Prints each key of lines once as key='value' for the shell, or, when one of them
// is no shell name, nothing but the message.
void EmitAssignments(TNameList& lines) {
  const std::vector<std::string_view> keys = DistinctNames(lines, KeyOfLine);
  for (const std::string_view key : keys) {
    if (!IsShellName(key)) {
      EmitMessage(ErrorChannel, "Error: Key is not a shell name ", MissingExitStatus, key);
    }
  }
  for (const std::string_view key : keys) {
    const std::string_view value = ValueAt(lines, lines.IndexOfKey(key), key);
    EmitLine(std::string(key).append("=").append(ShellQuoted(value)));
  }
}
}  // namespace

void RunQuery(const std::string& path, const std::string& section, const std::string& key,
              TListFormat format, const std::optional<std::string>& defaultValue,
              TIniDialect dialect) {
  // A missing file would load as an empty document: tell it apart first.
  if (!PathExists(path)) Missing(TMissing::File, path, defaultValue);
  const std::unique_ptr<TIniFile> document =
      LoadDocument(path, TIniAccess::Lookup, ErrorChannel, TIniLayout::Normal, dialect);

  if (section.empty()) {
    TStringList sections;
    if (format == TListFormat::Lines || format == TListFormat::Ini) {
      // Nothing is printed where the reader refuses to give a value, as for a
      // section.
      try {
        document->CheckAllValuesReadable();
      } catch (const EUnreadableValue& unreadable) {
        Unreadable(unreadable);
      }
      document->ForEachReaderSection(
          format == TListFormat::Lines,
          [&](std::optional<std::string_view> name, const TStrings& lines) {
            if (format == TListFormat::Lines) {
              EmitEntries(*document, name.value_or(""), lines);
            } else {
              EmitSection(*document, name, lines, dialect);
            }
          });
    } else {
      document->ListSectionNames(sections);
      for (const std::string_view name :
           DistinctNames(sections, [](std::string_view name) { return std::optional(name); })) {
        EmitLine(name);
      }
    }
    EndProcess();
  }

  if (format == TListFormat::Plain && !key.empty()) {
    // Found as the dialect finds keys, which a list of lines cannot tell, and
    // without one: listing a section of a million keys first, as a reader
    // lists them, took a mysql query ten times the time of the lookup.
    if (!document->HasSection(section)) Missing(TMissing::Section, section, defaultValue);
    std::optional<std::string> value;
    try {
      value = document->FindValue(section, key);
    } catch (const EUnreadableValue& unreadable) {
      Unreadable(unreadable);
    }
    if (!value) Missing(TMissing::Key, key, defaultValue);
    EmitLine(*value);
    EndProcess();
  }

  // One lookup of the section; a second only where no line came back, which is
  // also what a missing section gives.
  TNameList lines;
  lines.SetMatchCase(document->MatchCase());
  // The key list and the lines show a key given more than once as the reader
  // lists it; the shell's assignments and the INI text hold each key once, with
  // the value that counts, which is what a shell or a merge keeps of a repeat.
  const bool asListed = format == TListFormat::Lines || format == TListFormat::Plain;
  if (asListed) {
    document->ListReaderLines(section, lines);
  } else {
    document->ListSectionLines(section, lines);
  }
  if (lines.LineCount() == 0 && !document->HasSection(section)) {
    Missing(TMissing::Section, section, defaultValue);
  }
  if (format != TListFormat::Plain) {
    try {
      document->CheckValuesReadable(section);
    } catch (const EUnreadableValue& unreadable) {
      Unreadable(unreadable);
    }
  }
  if (format == TListFormat::Shell) {
    EmitAssignments(lines);
  } else if (format == TListFormat::Lines) {
    EmitEntries(*document, document->ReaderSectionName(section), lines);
  } else if (format == TListFormat::Ini) {
    EmitSection(*document, std::string_view(document->ReaderSectionName(section)), lines, dialect);
  } else if (document->ListsRepeatedKeys()) {
    // A line without "=" has no key, and is not listed.
    for (int32_t i = 0; i < lines.LineCount(); ++i) {
      if (const std::optional<std::string_view> name = KeyOfLine(lines.LineAt(i))) EmitLine(*name);
    }
  } else {
    for (const std::string_view name : DistinctNames(lines, KeyOfLine)) EmitLine(name);
  }
  EndProcess();
}

}  // namespace iniedit
