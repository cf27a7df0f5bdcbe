// A fragment is read line by line with the reading rules of the file's dialect
// (TIniGrammar), not by a document: a document skips the lines before the first
// header, and those are the ones that a merge into a named section takes. Its
// lines are read twice, once to check them and once to merge them, from the one
// copy of its bytes: a 256 MB fragment of short lines held as a line list and a
// record per entry took 6.5 GB.
#include "app/fragment.h"

#include "app/command.h"
#include "ini/ini_line.h"
#include "iniedit/ini_file.h"
#include "iniedit/stream.h"
#include "lines/line_splitter.h"

namespace iniedit {

namespace {

// Reads the lines of a fragment's text by grammar and calls header with each
// section's name, a header line's or, for entries before the first header,
// section's, and entry with each entry, the name of its section, its key and its
// value as the grammar's reader gives it, in order. An entry is given once its
// last continuation line is known. The first refusal, the walk's own or one
// that header or entry return, ends it and is returned.
template <typename THeader, typename TEntry>
std::optional<TRefusal> WalkFragment(std::string_view text, std::string_view section,
                                     const TIniGrammar& grammar, THeader header, TEntry entry) {
  text.remove_prefix(ByteOrderMarkSize(text));
  std::optional<std::string_view> current;  // the section that takes the next entry
  std::string currentName;                  // its name, where the grammar names sections otherwise
  // The entry read last, given once its text ends: its first line as read, and
  // its text's first and last line.
  TIniLine pending;
  std::string_view pendingFirst;
  std::string_view pendingLast;
  std::string joined;
  TEntryTracker entries(grammar);
  // The refusal of a header or an entry, read as read from its whole text, that
  // the grammar's reader would refuse in a file, or of its value.
  const auto refused = [&](const TIniLine& read,
                           std::string_view wholeText) -> std::optional<TRefusal> {
    std::string_view reason = grammar.Refusal ? grammar.Refusal(read, wholeText, true) : "";
    if (reason.empty() && read.Kind == TIniLineKind::Entry && grammar.Unreadable) {
      reason = grammar.Unreadable(wholeText);
    }
    if (reason.empty()) return std::nullopt;
    return UsageRefusal("Error: Line refused by the reader in the fragment: ", reason);
  };
  const auto endEntry = [&]() -> std::optional<TRefusal> {
    if (pendingFirst.data() == nullptr) return std::nullopt;
    const std::string_view entryText(
        pendingFirst.data(),
        static_cast<size_t>(pendingLast.data() + pendingLast.size() - pendingFirst.data()));
    pendingFirst = {};
    if (auto refusal = refused(pending, entryText)) return refusal;
    std::string_view value = pending.Value;
    if (grammar.JoinValue) {
      joined = grammar.JoinValue(grammar, entryText);
      value = joined;
    }
    return entry(*current, pending.Key, value);
  };
  // Starts the entry read as line, whose first line is raw.
  const auto startEntry = [&](const TIniLine& line,
                              std::string_view raw) -> std::optional<TRefusal> {
    if (!current) {
      if (section.empty())
        return UsageRefusal("Error: Entry before the first section in the fragment");
      current = section;
      if (auto refusal = header(*current)) return refusal;
    }
    // A single set with an empty key removes the section: here it is an error.
    if (line.Key.empty()) return UsageRefusal("Error: Key name is empty");
    // A key without a delimiter (MySQL's bare option) has no value to set.
    if (!line.HasDelimiter())
      return UsageRefusal("Error: Line without \"=\" in the fragment: ", raw);
    pending = line;
    pendingFirst = raw;
    pendingLast = raw;
    return std::nullopt;
  };
  TLineSplitter lines(text);
  std::string_view raw;
  while (lines.Next(raw)) {
    const TIniLine line = grammar.Read(raw);
    if (grammar.MayContinue() && entries.Continues(raw, line.Kind)) {
      pendingLast = raw;
      continue;
    }
    if (line.Kind == TIniLineKind::Skipped) continue;  // blank or comment
    if (auto refusal = endEntry()) return refusal;
    switch (line.Kind) {
      case TIniLineKind::Skipped:
        break;
      case TIniLineKind::Header:
        if (auto refusal = refused(line, raw)) return refusal;
        if (grammar.HeaderName) {
          currentName = grammar.HeaderName(line.Text);
          current = currentName;
        } else {
          current = line.Text;
        }
        if (auto refusal = header(*current)) return refusal;
        // An entry after the header on its line (git's "[s] k = v").
        if (!line.EntryAfter.empty()) {
          if (grammar.MayContinue()) entries.Continues(line.EntryAfter, TIniLineKind::Entry);
          if (auto refusal = startEntry(grammar.Read(line.EntryAfter), line.EntryAfter)) {
            return refusal;
          }
        }
        break;
      case TIniLineKind::Bare:  // a line that no set could write
        return UsageRefusal("Error: Line without \"=\" in the fragment: ",
                            line.Text.empty() ? raw : line.Text);
      case TIniLineKind::Entry:
        if (auto refusal = startEntry(line, raw)) return refusal;
        break;
    }
  }
  return endEntry();
}
}  // namespace

TFragment ReadFragment(TStream& input, std::string_view path, std::string_view section,
                       TIniDialect dialect) {
  TFragment fragment{ReadRestOfStream(input), std::string(section), std::nullopt, dialect};
  if (fragment.Text.find('\0') != std::string::npos) {
    fragment.Refusal = UsageRefusal("Error: The fragment holds a NUL byte");
    return fragment;
  }
  fragment.Refusal = WalkFragment(
      fragment.Text, section, GrammarOf(dialect),
      [&](std::string_view name) { return CheckArguments(path, name, {}, {}, dialect); },
      [&](std::string_view name, std::string_view key, std::string_view value) {
        return CheckArguments(path, name, key, value, dialect);
      });
  return fragment;
}

void VisitFragment(const TFragment& fragment, const std::function<void(std::string_view)>& section,
                   const std::function<void(std::string_view, std::string_view, std::string_view)>& entry) {
  WalkFragment(
      fragment.Text, fragment.Section, GrammarOf(fragment.Dialect),
      [&](std::string_view name) -> std::optional<TRefusal> {
        section(name);
        return std::nullopt;
      },
      [&](std::string_view name, std::string_view key,
          std::string_view value) -> std::optional<TRefusal> {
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
