#include "app/query.h"

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/command_steps.h"
#include "app/run_frame.h"
#include "files/file_functions.h"
#include "iniedit/hashed_string_list.h"

namespace iniedit {

namespace {
[[noreturn]] void ReportMissing(std::string_view message, std::string_view name) {
  EmitMessage(ErrorChannel, message, MissingExitStatus, name);
}

// Prints each name once, at its first appearance: a name that repeats stands for
// the last of its kind, which is the one a query of that name reads.
template <typename TName>
void EmitDistinct(const TStrings& lines, TName nameOf) {
  std::unordered_set<std::string_view> printed;
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    const std::optional<std::string_view> name = nameOf(lines.LineAt(i));
    if (name && printed.insert(*name).second) EmitLine(*name);
  }
}

// A list of the document's names, compared exactly, as the document compares them.
class TNameList : public THashedStringList {
 public:
  TNameList() { SetMatchCase(true); }
};
}  // namespace

void RunQuery(const std::string& path, const std::string& section, const std::string& key) {
  // A missing file would load as an empty document: tell it apart first.
  if (!PathExists(path)) ReportMissing("Error: Missing Ini File ", path);
  const std::unique_ptr<TIniFile> document = LoadDocument(path, TIniAccess::Read, ErrorChannel);

  if (section.empty()) {
    TStringList sections;
    document->ListSectionNames(sections);
    EmitDistinct(sections, [](std::string_view name) { return std::optional(name); });
    EndProcess();
  }

  // One lookup of the section; a second only where no line came back, which is
  // also what a missing section gives.
  TNameList lines;
  document->ListSectionLines(section, lines);
  if (lines.LineCount() == 0 && !document->HasSection(section)) {
    ReportMissing("Error: Missing Section ", section);
  }
  if (key.empty()) {
    // A line without "=" has no key, and is not listed.
    EmitDistinct(lines, KeyOfLine);
    EndProcess();
  }
  const int32_t found = lines.IndexOfKey(key);
  if (found < 0) ReportMissing("Error: Missing Key ", key);
  // The value as GetValue reads it: everything after the key's "=" in the last line
  // with that key.
  EmitLine(lines.LineAt(found).substr(key.size() + 1));
  EndProcess();
}

}  // namespace iniedit
