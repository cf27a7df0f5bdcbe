// Reading rules (ApplyLines). Each line is trimmed of blanks (bytes 0 to 32) at
// both ends and then classified, in this order:
//   empty                      skipped
//   first byte ";"             a comment, skipped ("#" is no comment marker)
//   "[" ... "]"                a section header: the inner text, trimmed, names a new
//                              section (a repeated name opens a further section)
//   before the first header    skipped
//   no "="                     a bare line, stored as it is
//   key "=" value              an entry, split at the first "=", key and value each
//                              trimmed and stored as key=value
// No line is ever rejected, so parsing cannot fail.
//
// Writing rules (RenderLines). Each section gives its header "[name]", its stored
// lines exactly as stored, then one empty line; the last section too. Comments,
// blank lines and lines before the first header are therefore not written back.
#include "ini/mem_ini_file.h"

#include "ini/trim.h"
#include "lines/string_list.h"

namespace {
constexpr std::string_view ByteOrderMarkBytes = "\xEF\xBB\xBF";

// The key of a stored line: the text before its first "=", or the empty text for
// a bare line.
std::string_view KeyOf(std::string_view line) {
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view() : line.substr(0, equals);
}
}  // namespace

void TMemIniFile::TSectionTableRelease::operator()(THashedStringList* table) const {
  for (int32_t i = 0; i < table->LineCount(); ++i) delete table->ObjectAt(i);
  delete table;
}

TMemIniFile::TMemIniFile(std::string path)
    : TCustomIniFile(std::move(path)), SectionTable(new THashedStringList) {
  SectionTable->SetMatchCase(true);
  LoadFromBackingFile();
}

TMemIniFile::~TMemIniFile() = default;

THashedStringList* TMemIniFile::EntryListAt(int32_t position) const {
  return static_cast<THashedStringList*>(SectionTable->ObjectAt(position));
}

THashedStringList* TMemIniFile::FindSection(std::string_view name) {
  const int32_t position = SectionTable->IndexOfLine(name);
  return position < 0 ? nullptr : EntryListAt(position);
}

THashedStringList* TMemIniFile::AppendSection(std::string_view name) {
  auto entries = std::make_unique<THashedStringList>();
  entries->SetMatchCase(MatchCase());
  SectionTable->AppendLineWithObject(name, entries.get());
  return entries.release();
}

void TMemIniFile::DropAll() {
  for (int32_t i = 0; i < SectionTable->LineCount(); ++i) delete EntryListAt(i);
  SectionTable->RemoveAllLines();
}

void TMemIniFile::LoadFromBackingFile() {
  // Let go of the file first: taking it again while holding it would wait for
  // this document's own lock.
  BackingFile.reset();
  BackingFile = std::make_unique<TBackingFile>(BackingPath);
  TStringList lines;
  if (const auto content = BackingFile->Content()) lines.LoadLinesFromText(*content);
  ByteOrderMark = false;
  if (lines.LineCount() > 0 && lines.LineAt(0).starts_with(ByteOrderMarkBytes)) {
    ByteOrderMark = true;
    lines.ReplaceLineAt(0, std::string(lines.LineAt(0).substr(ByteOrderMarkBytes.size())));
  }
  ApplyLines(lines);
}

void TMemIniFile::ApplyLines(const TStrings& lines) {
  DropAll();
  THashedStringList* current = nullptr;
  std::string entry;
  const int32_t count = lines.LineCount();
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view line = Trim(lines.LineAt(i));
    // Blank line.
    if (line.empty()) continue;
    // Comment.
    if (line.front() == ';') continue;
    // Section header.
    if (line.front() == '[' && line.back() == ']') {
      current = AppendSection(Trim(line.substr(1, line.size() - 2)));
      continue;
    }
    // Line before the first header.
    if (current == nullptr) continue;
    const size_t equals = line.find('=');
    // Bare line.
    if (equals == std::string_view::npos) {
      current->AppendLine(line);
      continue;
    }
    // Entry.
    entry.assign(Trim(line.substr(0, equals)));
    entry.push_back('=');
    entry.append(Trim(line.substr(equals + 1)));
    current->AppendLine(entry);
  }
}

void TMemIniFile::RenderLines(TStrings& target) {
  TUpdateBracket bracket(target);
  std::string header;
  for (int32_t i = 0; i < SectionTable->LineCount(); ++i) {
    header.clear();
    header.push_back('[');
    header.append(SectionTable->LineAt(i));
    header.push_back(']');
    target.AppendLine(header);
    const THashedStringList* entries = EntryListAt(i);
    for (int32_t j = 0; j < entries->LineCount(); ++j) target.AppendLine(entries->LineAt(j));
    target.AppendLine("");
  }
}

void TMemIniFile::WriteBack() {
  TStringList lines;
  RenderLines(lines);
  // The mark goes back in front of the first line; an empty document stays an
  // empty file.
  if (ByteOrderMark && lines.LineCount() > 0) {
    lines.ReplaceLineAt(0, std::string(ByteOrderMarkBytes).append(lines.LineAt(0)));
  }
  // After a reload that failed, the file is no longer held: take it again.
  if (!BackingFile) BackingFile = std::make_unique<TBackingFile>(BackingPath);
  BackingFile->Save(lines.JoinLinesIntoText());
}

std::string TMemIniFile::GetValue(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) {
  THashedStringList* entries = FindSection(section);
  if (entries == nullptr) return std::string(defaultValue);
  const int32_t position = entries->IndexOfKey(key);
  if (position < 0) return std::string(defaultValue);
  return std::string(entries->LineAt(position).substr(key.size() + 1));
}

void TMemIniFile::PutValue(std::string_view section, std::string_view key,
                           std::string_view value) {
  THashedStringList* entries = FindSection(section);
  if (entries == nullptr) entries = AppendSection(section);
  std::string line(key);
  line.push_back('=');
  line.append(value);
  const int32_t position = entries->IndexOfKey(key);
  if (position >= 0) {
    entries->ReplaceLineAt(position, line);
  } else {
    entries->AppendLine(line);
  }
}

void TMemIniFile::ListKeys(std::string_view section, TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  const THashedStringList* entries = FindSection(section);
  if (entries == nullptr) return;
  for (int32_t i = 0; i < entries->LineCount(); ++i) target.AppendLine(KeyOf(entries->LineAt(i)));
}

void TMemIniFile::ListSections(TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  for (int32_t i = 0; i < SectionTable->LineCount(); ++i) {
    target.AppendLineWithObject(SectionTable->LineAt(i), SectionTable->ObjectAt(i));
  }
}

void TMemIniFile::ListSectionLines(std::string_view section, TStrings& target) {
  TUpdateBracket bracket(target);
  target.RemoveAllLines();
  const THashedStringList* entries = FindSection(section);
  if (entries == nullptr) return;
  for (int32_t i = 0; i < entries->LineCount(); ++i) {
    target.AppendLineWithObject(entries->LineAt(i), nullptr);
  }
}

void TMemIniFile::DropSection(std::string_view section) {
  const int32_t position = SectionTable->IndexOfLine(section);
  if (position < 0) return;
  delete EntryListAt(position);
  SectionTable->RemoveLineAt(position);
}

void TMemIniFile::DropKey(std::string_view section, std::string_view key) {
  THashedStringList* entries = FindSection(section);
  if (entries == nullptr) return;
  const int32_t position = entries->IndexOfKey(key);
  if (position >= 0) entries->RemoveLineAt(position);
}
