// Reading rules (TIniReader, for ApplyLines and the load alike). Each line is
// trimmed of blanks (bytes 0 to 32) at both ends and then classified, in this
// order:
//   empty                      skipped
//   first byte ";"             a comment, skipped ("#" is no comment marker)
//   "[" ... "]"                a section header: the inner text, trimmed, names a new
//                              section (a repeated name opens a further section)
//   before the first header    skipped
//   no "="                     a bare line, stored as it is
//   key "=" value              an entry, split at the first "=", key and value each
//                              trimmed and stored as key=value
// No line is ever rejected, so parsing cannot fail. The lines are read into a
// section table of their own, which replaces the document's once all are read:
// a file refused half-way (at a NUL byte) or a failure to obtain memory leaves the
// content as it was. The load reads the file's lines straight from its bytes, and
// a line stored as it stands there (a bare line, an entry without blanks around
// its "=", a section name) points into them rather than being copied; the entries
// rewritten without their blanks are copied into one store with those bytes,
// which the lists co-own (lines/text_store.h).
//
// Writing rules (ForEachWrittenLine, for RenderLines, and through AppendText for
// WriteBack and WriteToStream). Each section gives its header "[name]", its stored
// lines exactly as stored, then one empty line; the last section too. Comments, blank lines and lines before the
// first header are therefore not written back. WriteBack sizes the text first and
// then hands it to the backing file in chunks, never whole.
#include "iniedit/mem_ini_file.h"

#include "files/backing_file.h"
#include "files/text_sink.h"
#include "ini/trim.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/stream.h"
#include "iniedit/stream_errors.h"
#include "iniedit/string_list.h"
#include "lines/line_splitter.h"
#include "lines/text_store.h"

namespace iniedit {

namespace {
constexpr std::string_view ByteOrderMarkBytes = "\xEF\xBB\xBF";

// A sink that hands each chunk of a text to a stream in one write.
class TStreamSink final : public TTextSink {
 public:
  explicit TStreamSink(TStream& stream) : TTextSink(ChunkSize), Stream(stream) {}

 private:
  static constexpr size_t ChunkSize = 64 * 1024;

  void Flush(std::string_view bytes) override {
    Stream.WriteExactly(bytes.data(), static_cast<int32_t>(bytes.size()));
  }

  TStream& Stream;
};

// Adds an empty section named name after all others in table, with the same
// MatchCase; returns its entry list, which table's owner releases. With a
// nameBuffer, the name is shared rather than copied.
THashedStringList* AppendSectionTo(THashedStringList& table, std::string_view name,
                                   const std::shared_ptr<const void>& nameBuffer) {
  auto entries = std::make_unique<THashedStringList>();
  entries->SetMatchCase(table.MatchCase());
  if (nameBuffer) {
    table.AppendSharedLine(name, nameBuffer, entries.get());
  } else {
    table.AppendLineWithObject(name, entries.get());
  }
  return entries.release();
}

// Applies the reading rules to the lines of one text, given in order, filling an
// empty section table. Every stored text comes from the store: a line that
// stands in the store's adopted bytes as it is stored is shared from there, any
// other text is copied into the store. A section's lines are appended once the
// section is complete (Finish completes the last), so that its entry list is
// allocated once, at its final size.
class TIniReader {
 public:
  TIniReader(THashedStringList& sectionTable, std::shared_ptr<TTextStore> store)
      : SectionTable(sectionTable), Store(std::move(store)), Owner(Store) {}

  void ReadLine(std::string_view line) {
    line = Trim(line);
    // Blank line.
    if (line.empty()) return;
    // Comment.
    if (line.front() == ';') return;
    // Section header.
    if (line.front() == '[' && line.back() == ']') {
      Finish();
      const std::string_view name = Store->Keep(Trim(line.substr(1, line.size() - 2)));
      Current = AppendSectionTo(SectionTable, name, Owner);
      return;
    }
    // Line before the first header.
    if (Current == nullptr) return;
    const size_t equals = line.find('=');
    // Bare line.
    if (equals == std::string_view::npos) {
      SectionLines.push_back(Store->Keep(line));
      return;
    }
    // Entry. The line is trimmed already, so only the blanks next to the "=" can go.
    const std::string_view key = TrimRight(line.substr(0, equals));
    const std::string_view value = TrimLeft(line.substr(equals + 1));
    if (key.size() + 1 + value.size() == line.size()) {
      SectionLines.push_back(Store->Keep(line));
    } else {
      SectionLines.push_back(Store->Copy({key, "=", value}));
    }
  }

  // Appends the lines read since the last header to that header's section.
  void Finish() {
    if (Current == nullptr) return;
    Current->AppendSharedLines(SectionLines, Owner);
    SectionLines.clear();
  }

 private:
  THashedStringList& SectionTable;
  std::shared_ptr<TTextStore> Store;
  std::shared_ptr<const void> Owner;     // Store, as the lists co-own it
  THashedStringList* Current = nullptr;  // the entry list of the last header read
  std::vector<std::string_view> SectionLines;  // read since that header, not appended yet
};
}  // namespace

void TMemIniFile::TSectionTableRelease::operator()(THashedStringList* table) const {
  for (int32_t i = 0; i < table->LineCount(); ++i) delete table->ObjectAt(i);
  delete table;
}

TMemIniFile::TSectionTable TMemIniFile::NewSectionTable() {
  TSectionTable table(new THashedStringList);
  table->SetMatchCase(true);
  return table;
}

TMemIniFile::TMemIniFile(std::string path, TIniAccess access)
    : TCustomIniFile(std::move(path)), SectionTable(NewSectionTable()), Access(access) {
  LoadFromBackingFile();
}

TMemIniFile::~TMemIniFile() = default;

bool TMemIniFile::MatchCase() const { return SectionTable->MatchCase(); }

std::unique_ptr<TBackingFile> TMemIniFile::TakeBackingFile() const {
  return std::make_unique<TBackingFile>(BackingPath, TBackingFile::DefaultLockWait,
                                        Access == TIniAccess::Read ? TBackingFile::TAccess::Read
                                                                   : TBackingFile::TAccess::Edit);
}

THashedStringList* TMemIniFile::EntryListAt(int32_t position) const {
  return static_cast<THashedStringList*>(SectionTable->ObjectAt(position));
}

THashedStringList* TMemIniFile::FindSection(std::string_view name) {
  const int32_t position = SectionTable->IndexOfLine(name);
  return position < 0 ? nullptr : EntryListAt(position);
}

THashedStringList* TMemIniFile::AppendSection(std::string_view name,
                                              const std::shared_ptr<const void>& nameBuffer) {
  return AppendSectionTo(*SectionTable, name, nameBuffer);
}

void TMemIniFile::DropAll() {
  for (int32_t i = 0; i < SectionTable->LineCount(); ++i) delete EntryListAt(i);
  SectionTable->RemoveAllLines();
}

void TMemIniFile::LoadFromBackingFile() {
  // Let go of the file first: taking it again while holding it would wait for
  // this document's own lock.
  BackingFile.reset();
  BackingFile = TakeBackingFile();
  const std::shared_ptr<const std::string> content = BackingFile->Content();
  std::string_view text = content ? std::string_view(*content) : std::string_view();
  const bool mark = text.starts_with(ByteOrderMarkBytes);
  if (mark) text.remove_prefix(ByteOrderMarkBytes.size());
  TSectionTable loaded = NewSectionTable();
  TIniReader reader(*loaded, std::make_shared<TTextStore>(content));
  TLineSplitter lines(text);
  std::string_view line;
  while (lines.Next(line)) reader.ReadLine(line);
  if (lines.EndsAtNul()) throw ENulByteError();
  reader.Finish();
  ByteOrderMark = mark;
  SectionTable.swap(loaded);
}

void TMemIniFile::ApplyLines(const TStrings& lines) {
  TSectionTable applied = NewSectionTable();
  TIniReader reader(*applied, std::make_shared<TTextStore>(nullptr));
  const int32_t count = lines.LineCount();
  for (int32_t i = 0; i < count; ++i) reader.ReadLine(lines.LineAt(i));
  reader.Finish();
  SectionTable.swap(applied);
}

template <typename TWriteLine>
void TMemIniFile::ForEachWrittenLine(TWriteLine writeLine) const {
  for (int32_t i = 0; i < SectionTable->LineCount(); ++i) {
    writeLine({"[", SectionTable->LineAt(i), "]"});
    const THashedStringList* entries = EntryListAt(i);
    for (int32_t j = 0; j < entries->LineCount(); ++j) writeLine({entries->LineAt(j)});
    writeLine({});
  }
}

void TMemIniFile::RenderLines(TStrings& target) {
  TUpdateBracket bracket(target);
  std::string line;
  ForEachWrittenLine([&](std::initializer_list<std::string_view> pieces) {
    line.clear();
    for (const std::string_view piece : pieces) line.append(piece);
    target.AppendLine(line);
  });
}

void TMemIniFile::WriteBack() {
  int64_t size = 0;
  ForEachWrittenLine([&](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) size += static_cast<int64_t>(piece.size());
    ++size;
  });
  if (WritesByteOrderMark()) size += static_cast<int64_t>(ByteOrderMarkBytes.size());
  // After a reload that failed, the file is no longer held: take it again.
  if (!BackingFile) BackingFile = TakeBackingFile();
  BackingFile->Save(size, [&](TTextSink& sink) { AppendText(sink); });
}

void TMemIniFile::WriteToStream(TStream& stream) const {
  TStreamSink sink(stream);
  AppendText(sink);
  sink.Finish();
}

bool TMemIniFile::WritesByteOrderMark() const {
  // The mark goes back in front of the first line; a document without sections has
  // no line, and stays an empty file.
  return ByteOrderMark && SectionTable->LineCount() > 0;
}

void TMemIniFile::AppendText(TTextSink& sink) const {
  if (WritesByteOrderMark()) sink.Append(ByteOrderMarkBytes);
  ForEachWrittenLine([&](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) sink.Append(piece);
    sink.Append('\n');
  });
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
  for (int32_t i = 0; i < entries->LineCount(); ++i) {
    // A bare line has no key: it lists as the empty text.
    target.AppendLine(KeyOfLine(entries->LineAt(i)).value_or(std::string_view()));
  }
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

}  // namespace iniedit
